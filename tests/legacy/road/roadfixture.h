// Small legacy networks built in code: nodes at metre offsets from a base
// point, edges with lanes, and a network that records its hook calls.
#pragma once

#include "legacy/road/connection.h"
#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>

namespace RoadFixture {

const QPointF kBase(30.5, 50.4);

// The geographic point x metres east and y metres north of the base.
inline QPointF at(double x, double y)
{
    return translatePoint(kBase, x, y);
}

inline Node *addNode(Kavrel &net, double x, double y, Node::Type type = Node::Junction)
{
    auto *node = new Node();
    node->setPos(at(x, y));
    node->setType(type);
    net.addItem(node, 0);
    return node;
}

inline Edge *addEdge(Kavrel &net, Node *from, Node *to, int forward, int backward)
{
    auto *edge = new Edge(&net);
    edge->setStart(from);
    edge->setEnd(to);
    net.addItem(edge, 0);
    edge->setforwardLanes(forward);
    edge->setBackwardLanes(backward);
    return edge;
}

// The object pointer a signal carried, without looking at the object (it
// may be gone).
inline NetObject *carried(const QVariant &v)
{
    return *static_cast<NetObject *const *>(v.constData());
}

// Runs the whole-network update as a slot call.
inline void update(Kavrel &net)
{
    QMetaObject::invokeMethod(&net, "updateGeometry", Qt::DirectConnection);
}

// Distance in metres of two geographic points.
inline double metres(const QPointF &a, const QPointF &b)
{
    const QPointF d = geoToXY(a) - geoToXY(b);
    return std::hypot(d.x(), d.y());
}

// The element the object writes.
inline QString written(NetObject *obj, bool full)
{
    QString text;
    QXmlStreamWriter writer(&text);
    obj->save(writer, full);
    return text;
}

// Positions a reader at the first element of the text.
inline void openElement(QXmlStreamReader &reader, const QString &text)
{
    reader.addData(text);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
}

// A network that records the objects its update reports and can run code
// from that hook.
class RecordingNet : public Kavrel
{
public:
    QList<NetObject *> reported;
    std::function<void(NetObject *)> hook;

protected:
    void objectChanged(NetObject *obj) override
    {
        reported.append(obj);
        if (hook)
            hook(obj);
    }
};

} // namespace RoadFixture
