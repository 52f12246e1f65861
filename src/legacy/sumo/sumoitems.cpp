/*
 * Translates the road network into items for SUMO's XML: edges with their lanes, and bus stops
 * placed on those lanes. The shared helpers turn geographic points into plane metres, write them
 * as attributes and widen the running bounds on the way. An edge settles its direction first, then
 * numbers its lanes and gives them one common length, which the bus stop later uses to keep its
 * range on the lane.
 */
#include "sumoitems_p.h"

#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/ptstop.h"
#include "legacy/road/split.h"

#include <QLineF>
#include <QStringList>
#include <QXmlStreamWriter>

namespace {

QString oneDecimal(double value)
{
    // The 'f' format never switches to an exponent, so large coordinates stay plain: 1234567.89
    // becomes 1234567.9.
    return QString::number(value, 'f', 1);
}

} // namespace

// ---------------------------------------------------------------- SUMOItem

void SUMOItem::saveShape(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    QStringList pairs;
    for (const QPointF &geo : points) {
        const QPointF p = geoToXY(geo);
        pairs << QStringLiteral("%1,%2").arg(oneDecimal(p.x()), oneDecimal(p.y()));
        // The bounds take the unrounded point, not the text written.
        updateBound(p);
    }
    // A single point is written twice, so that the shape still has a start and an end; an empty
    // list gives an empty attribute.
    if (pairs.size() == 1)
        pairs << pairs.constFirst();
    writer.writeAttribute(QStringLiteral("shape"), pairs.join(QLatin1Char(' ')));
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoPolyline &shape)
{
    saveShape(writer, shape.points());
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoShape &shape)
{
    saveShape(writer, shape.points());
}

void SUMOItem::saveXY(QXmlStreamWriter &writer, const QPointF &geo)
{
    const QPointF p = geoToXY(geo);
    writer.writeAttribute(QStringLiteral("x"), oneDecimal(p.x()));
    writer.writeAttribute(QStringLiteral("y"), oneDecimal(p.y()));
    updateBound(p);
}

double SUMOItem::shapeLength(const QVector<QPointF> &points)
{
    double sum = 0;
    QPointF previous;
    for (int i = 0; i < points.size(); ++i) {
        // Converted before measuring, so the sum is in metres. Fewer than two points give 0.
        const QPointF p = geoToXY(points.at(i));
        if (i > 0)
            sum += QLineF(previous, p).length();
        previous = p;
    }
    return sum;
}

// ---------------------------------------------------------------- SUMOLane

// ---------------------------------------------------------------- SUMOEdge

SUMOEdge::SUMOEdge(Edge *edge, int first, int last) : d(new SUMOEdgePrivate)
{
    if (!edge)
        return;
    Node *start = edge->start();
    Node *end = edge->end();
    // A missing end node leaves its id empty, and the edge id then has nothing on that side of the
    // hyphen.
    d->from = start ? QString::number(start->id()) : QString();
    d->to = end ? QString::number(end->id()) : QString();
    d->deadEnd = (start && start->type() == Node::DeadEnd) || (end && end->type() == Node::DeadEnd);
    d->forward = true;
    // The lane at index first sets the direction for the whole range, so the range should hold
    // lanes of one direction only.
    Lane *firstLane = edge->lane(first);
    if (firstLane && !firstLane->forward()) {
        d->forward = false;
        // Swapped before the id is put together: nodes 5 and 7 give "5-7" forward and "7-5"
        // backward.
        qSwap(d->from, d->to);
    }
    d->id = d->from + QLatin1Char('-') + d->to;

    Lane *longest = nullptr;
    int k = 0;
    for (int i = 0; i <= last - first; ++i) {
        // A backward edge takes its lanes from last down to first: for 0 to 2, lanes 2, 1 and 0
        // get the numbers 0, 1 and 2.
        Lane *lane = edge->lane(d->forward ? first + i : last - i);
        if (!lane)
            continue;
        // k grows only for lanes that exist, so a null lane leaves no gap in the numbering.
        d->lanes.append(QSharedPointer<SUMOLane>::create(lane, this, k++));
        if (!longest || lane->length() > longest->length())
            longest = lane;
    }
    if (!longest) {
        d->shape = edge->skeleton();
        return;
    }
    const double length = longest->length();
    // Every lane gets the longest one's length, so the lanes of one edge agree.
    for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
        lane->setLength(length);
    const GeoPolyline skeleton = longest->skeleton();
    // Cuts the edge's skeleton to the stretch between the ends of the longest lane; without a lane
    // skeleton the whole one is used.
    d->shape = skeleton.isEmpty()
                   ? edge->skeleton()
                   : edge->skeleton().part(skeleton.constFirst(), skeleton.constLast(), d->forward);
}

SUMOEdge::SUMOEdge(const QString &from, const QString &to, bool forward, const GeoPolyline &shape,
                   int priority)
    : d(new SUMOEdgePrivate)
{
    d->id = from + to;
    d->from = from;
    d->to = to;
    d->forward = forward;
    d->shape = shape;
    d->priority = priority;
}

// ------------------------------------------------------------- SUMOBusStop

SUMOBusStop::SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane) : d(new SUMOBusStopPrivate)
{
    if (lane) {
        d->lane = lane;
        lane->addStop(this);
    }
    if (!stop)
        return;
    double distance = 0;
    // Projects the stop's position onto the lane to get its distance along it. Without a lane the
    // distance stays 0.
    if (lane)
        lane->shape().pointOn(stop->pos(), &distance, true, nullptr, nullptr);
    d->lanePos = distance;
    d->id = stop->objectName();
    // A stop without a name falls back on its number.
    if (d->id.isEmpty())
        d->id = QString::number(stop->id());
    // A stop of no length (or a negative one) is written the shortest SUMO
    // places.
    const double length = qMax(stop->length(), shortest);
    // The stop is centred on its position: 20 m long at 50 m runs from 40 to 60.
    d->startPos = distance - length / 2;
    d->endPos = d->startPos + length;
    // SUMO runs a stop that lies on its lane: one that reaches beyond an end
    // (a wide lane is shortened at its junctions) is moved onto the lane with
    // its length, and cut to the lane where the lane is shorter. The lanes of
    // an edge are written with the first one's length.
    if (lane) {
        double laneLength = lane->length();
        if (SUMOEdge *edge = lane->edge()) {
            if (!edge->lanes().isEmpty())
                laneLength = qMin(laneLength, edge->lanes().constFirst()->length());
        }
        laneLength = qMax(laneLength, 0.0);
        // Shifts the stop back with its length kept: on a 100 m lane, 85 to 105 becomes 80 to 100.
        if (d->endPos > laneLength) {
            d->startPos -= d->endPos - laneLength;
            d->endPos = laneLength;
        }
        // Has to follow the shift above, which can push the start below 0. A range of -7 to 13
        // becomes 0 to 20; on a 12 m lane, -4 to 16 is first shifted to -8 to 12 and then cut to 0
        // to 12.
        if (d->startPos < 0) {
            d->endPos = qMin(laneLength, d->endPos - d->startPos);
            d->startPos = 0;
        }
    }
}
