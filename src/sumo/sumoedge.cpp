#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"

#include <QXmlStreamWriter>

namespace Kavrela {

void SUMOEdge::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("edge"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    if (!d->from.isEmpty() && d->crossingEdges.isEmpty())
        writer.writeAttribute(QStringLiteral("from"), d->from);
    if (!d->to.isEmpty())
        writer.writeAttribute(QStringLiteral("to"), d->to);
    writer.writeAttribute(QStringLiteral("priority"), QString::number(d->priority));
    if (!d->function.isEmpty())
        writer.writeAttribute(QStringLiteral("function"), d->function);
    if (!d->shape.isEmpty())
        saveShape(writer, d->shape);
    if (!d->crossingEdges.isEmpty())
        writer.writeAttribute(QStringLiteral("crossingEdges"), d->crossingEdges);
    // One length per edge: the lanes after the first take the first one's.
    for (int i = 1; i < d->lanes.size(); ++i)
        d->lanes.at(i)->setLength(d->lanes.constFirst()->length());
    for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
        lane->save(writer);
    writer.writeEndElement();
}

SUMOEdge::SUMOEdge(Edge *edge) : d(new SUMOEdgePrivate)
{
    if (edge) {
        d->fill(this, edge, [](Lane *lane, SUMOEdge *owner, int index) {
            return QSharedPointer<SUMOLane>(new SUMOLane(lane, owner, index));
        });
    }
}

} // namespace Kavrela
