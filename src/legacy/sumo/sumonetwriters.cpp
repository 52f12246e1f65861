// The additional files of a legacy SUMO export.
#include "sumonet_p.h"

#include "sumo/common/sumodocument_p.h"

// Writes the detectors and the zones, each to a file of its own, in the same steps: clear the
// error text, leave early when there is nothing to write, open the document, write the records,
// finish. An error from an earlier writer is lost once the next one starts, so callers have to
// check errorString between two calls.
void SUMONetPrivate::saveDetectors(const QString &path)
{
    errorString.clear();
    if (detectors.isEmpty())
        return;
    SUMODocument file(path, "SUMONetPrivate",
                      QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save detector file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    file.writer().writeStartElement(QStringLiteral("additional"));
    for (SUMODetector *detector : qAsConst(detectors))
        detector->save(file.writer());
    file.finish();
}

void SUMONetPrivate::saveTazs(const QString &path)
{
    errorString.clear();
    // Without zones the path is not opened and errorString stays empty, so the caller sees
    // success.
    if (tazRecords.isEmpty())
        return;
    SUMODocument file(path, "SUMONetPrivate",
                      QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save taz file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    QXmlStreamWriter &xml = file.writer();
    xml.writeStartElement(QStringLiteral("tazs"));
    for (const TazRecord *zone : qAsConst(tazRecords)) {
        xml.writeStartElement(QStringLiteral("taz"));
        xml.writeAttribute(QStringLiteral("id"), zone->id);
        // Source and sink share one loop: a zone with a source of weight 1 and no sink gets a
        // single tazSource child with weight="1".
        const struct
        {
            const char *element;
            const SUMOEdge *edge;
            int weight;
        } ends[] = {{"tazSource", zone->source, zone->sourceWeight},
                    {"tazSink", zone->sink, zone->sinkWeight}};
        for (const auto &end : ends) {
            // A zone with neither edge still gets its taz element, holding the id alone.
            if (!end.edge)
                continue;
            xml.writeStartElement(QLatin1String(end.element));
            xml.writeAttribute(QStringLiteral("id"), end.edge->id());
            xml.writeAttribute(QStringLiteral("weight"), QString::number(end.weight));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    file.finish();
}
