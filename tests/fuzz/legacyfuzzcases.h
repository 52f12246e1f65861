// What the legacy fuzz tests share: the mutator of the legacy fixtures, the
// documents of the table of known classes of faults, and the round trip that
// every document the legacy network accepts must pass.
#pragma once

#include "fuzzsupport.h"
#include "mutator.h"

#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <algorithm>

namespace LegacyFuzz {

inline QDir fixtureDir()
{
    return QDir(QStringLiteral(KAV_FIXTURES_DIR "/legacy"));
}

// The legacy fixtures' documents (not their saved copies), by name.
inline QStringList fixtureNames()
{
    const QStringList names = fixtureDir().entryList({"*.kvl"}, QDir::Files, QDir::Name);
    return names.filter(QRegularExpression(QStringLiteral("^[^.]+\\.kvl$")));
}

inline QByteArray fixture(const QString &name)
{
    return FuzzDocuments::fileBytes(fixtureDir().filePath(name));
}

// The mutator of the legacy documents, with its fixed seed (KAV_FUZZ_SEED
// chooses another).
inline FuzzDocuments::Mutator mutator()
{
    return FuzzDocuments::Mutator(
        FuzzDocuments::seed(20261218), {"Node", "Edge", "Lane", "Split", "Stopline", "Startline", "Connection",
                   "CrossWalk", "Granule", "SignalGroup", "Route", "Detector", "DetectorGroup",
                   "CompositeDetector", "PriorityDetector", "EmergencyDetector", "PtStop",
                   "PolygonObject", "WalkingArea", "Item", "Foo"});
}

// A document the mutations start from, by name.
struct SeedDocument
{
    QString name;
    QByteArray text;
};

// The network's document after what is stale is worked out; empty when the
// network cannot be written.
inline QByteArray settledDocument(Kavrel &net)
{
    QMetaObject::invokeMethod(&net, "updateGeometry");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return FuzzDocuments::saveWhole(net);
}

template <class T> QList<T *> byId(Kavrel &net)
{
    QList<T *> objects = net.findChildren<T *>();
    std::sort(objects.begin(), objects.end(), [](T *a, T *b) { return a->id() < b->id(); });
    return objects;
}

// The granule file of all the network's granules with the clipped copies
// of its routes; empty when it is refused.
inline QByteArray granuleFile(Kavrel &net)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    return net.saveGranules(writer, net.findChildren<Granule *>(), false, true) ? file : QByteArray();
}

// The documents the mutations start from: the fixtures, the legacy editor's
// sample, and what the network writes of each fixture with full data, as a
// granule file with its routes, with a node inserted into the middle of
// every edge, with its dead ends joined pairwise, and joined into the
// four-arm fixture. Those the network cannot make are left out.
inline QList<SeedDocument> seedDocuments()
{
    QList<SeedDocument> seeds;
    const QStringList names = fixtureNames();
    for (const QString &name : names)
        seeds.append({name, fixture(name)});
    seeds.append({QStringLiteral("legacy-junction.kvl"),
                  FuzzDocuments::fileBytes(QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl"))});
    const QByteArray base = fixture(QStringLiteral("four-arms.kvl"));
    for (const QString &name : names) {
        {
            Kavrel net;
            if (FuzzDocuments::loadText(net, fixture(name))) {
                settledDocument(net);
                seeds.append({name + QStringLiteral(" full data"), FuzzDocuments::saveWhole(net, true)});
                if (!net.findChildren<Granule *>().isEmpty())
                    seeds.append({name + QStringLiteral(" granule file"), granuleFile(net)});
            }
        }
        {
            Kavrel net;
            if (FuzzDocuments::loadText(net, fixture(name))) {
                settledDocument(net);
                for (Edge *edge : byId<Edge>(net)) {
                    if (edge->length() > 0)
                        net.insertNode(edge, edge->length() / 2);
                    settledDocument(net);
                }
                seeds.append({name + QStringLiteral(" cut"), settledDocument(net)});
            }
        }
        {
            Kavrel net;
            if (FuzzDocuments::loadText(net, fixture(name))) {
                settledDocument(net);
                QList<Node *> deadEnds;
                for (Node *node : byId<Node>(net)) {
                    if (node->type() == Node::DeadEnd && node->edgesCount() == 1)
                        deadEnds.append(node);
                }
                for (int i = 0; i + 1 < deadEnds.size(); i += 2) {
                    net.joinNodes(deadEnds.at(i), deadEnds.at(i + 1));
                    settledDocument(net);
                }
                seeds.append({name + QStringLiteral(" joined ends"), settledDocument(net)});
            }
        }
        {
            Kavrel net;
            if (FuzzDocuments::loadText(net, base) && FuzzDocuments::loadText(net, fixture(name), true))
                seeds.append({name + QStringLiteral(" merged"), settledDocument(net)});
        }
    }
    seeds.erase(std::remove_if(seeds.begin(), seeds.end(),
                               [](const SeedDocument &seed) { return seed.text.isEmpty(); }),
                seeds.end());
    return seeds;
}

// How many mutated cases the legacy fuzz tests run: KAV_FUZZ_CASES per
// fixture (100 unless set), spread over all seed documents.
inline int mutatedCaseCount()
{
    return FuzzDocuments::casesPerFixture() * fixtureNames().size();
}

// The fixture with each pair of edits applied (the first occurrence of the
// even entries replaced by the following odd one); empty when an edit does
// not apply.
inline QByteArray edited(const QString &name, const QStringList &edits)
{
    QByteArray document = fixture(name);
    for (int i = 0; i + 1 < edits.size(); i += 2) {
        const QByteArray from = edits.at(i).toUtf8();
        const int at = document.indexOf(from);
        if (at < 0)
            return QByteArray();
        document.replace(at, from.size(), edits.at(i + 1).toUtf8());
    }
    return document;
}

// Edits of the four-arm fixture: its west arm becomes a loop at the centre,
// and a connection leads from the loop's forward lane into itself.
inline QStringList selfConnection()
{
    return {"<Edge name=\"West arm\" id=\"14\" from=\"1\" to=\"5\">",
            "<Edge name=\"West arm\" id=\"14\" from=\"1\" to=\"1\" skeleton=\"30.50000000,"
            "50.40000000 30.49915442,50.40000000 30.49915442,50.40080000 30.50000000,50.40000000\">",
            "<Connection id=\"506\"", "<Connection id=\"507\" from=\"107\" to=\"107\"/>\n"
            "    <Connection id=\"506\""};
}

// The first line in which two documents differ, both forms.
inline QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> linesA = a.split('\n');
    const QList<QByteArray> linesB = b.split('\n');
    for (int i = 0; i < qMax(linesA.size(), linesB.size()); ++i) {
        const QByteArray lineA = linesA.value(i);
        const QByteArray lineB = linesB.value(i);
        if (lineA != lineB) {
            return QStringLiteral("line %1:\n  first:  %2\n  second: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(lineA.trimmed()), QString::fromUtf8(lineB.trimmed()));
        }
    }
    return QString();
}

// What goes wrong when the network's document is read into an empty network
// and written again: empty when the second save writes the bytes of the
// first.
// The network's document as the file writer writes it (no removed ids);
// empty when it cannot be written.
inline QByteArray savedFile(Kavrel &net, const QString &path)
{
    return net.save(path, false, false) ? FuzzDocuments::fileBytes(path) : QByteArray();
}

inline QString roundTripChange(Kavrel &net)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.kvl"));
    const QByteArray first = savedFile(net, path);
    if (first.isEmpty())
        return QStringLiteral("the network cannot be written: ") + net.errorString();
    Kavrel again;
    if (!FuzzDocuments::loadText(again, first))
        return QStringLiteral("the saved document does not read back: ") + again.errorString();
    const QByteArray second = savedFile(again, path);
    if (second.isEmpty())
        return QStringLiteral("the document read back cannot be written: ") + again.errorString();
    if (second != first)
        return QStringLiteral("the second save differs at ") + firstDifference(first, second);
    return QString();
}

} // namespace LegacyFuzz
