// A small legacy network in geographic coordinates for the tests of the
// control, detection and stop classes: positions are given in metres from a
// base point.
#pragma once

#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/stopline.h"

#include <QXmlStreamReader>

class LegacyFixture
{
public:
    static QPointF base() { return QPointF(30.5, 50.4); }

    static void initPlane()
    {
        clearProjection();
        initProjection(base().x(), base().y());
    }

    // The geographic point dx, dy metres from the base point.
    static QPointF at(double dx, double dy) { return translatePoint(base(), dx, dy); }
    static QPointF at(const QPointF &p) { return at(p.x(), p.y()); }
    // Metres from the base point of a geographic point.
    static QPointF metres(const QPointF &geo) { return geoToXY(geo) - geoToXY(base()); }

    Node *node(const QPointF &metresPos, Node::Type type = Node::Junction)
    {
        auto *n = new Node(&net);
        n->setPos(at(metresPos));
        n->setType(type);
        net.addItem(n);
        return n;
    }

    // An edge from a to b with the given numbers of forward and backward
    // lanes (forward ones first).
    Edge *edge(Node *a, Node *b, int forward = 1, int backward = 0, double width = 3.5)
    {
        auto *e = new Edge(&net);
        e->setStart(a);
        e->setEnd(b);
        net.addItem(e);
        e->setforwardLanes(forward);
        e->setBackwardLanes(backward);
        for (Lane *lane : e->lanes())
            lane->setWidth(width);
        return e;
    }

    Connection *connect(Lane *from, Lane *to)
    {
        auto *c = new Connection(&net);
        c->setFrom(from->stopline());
        c->setTo(to->startline());
        net.addItem(c);
        return c;
    }

    CrossWalk *crosswalk(Lane *lane1, Lane *lane2, double offset, Node *junction = nullptr)
    {
        auto *cw = new CrossWalk(&net);
        cw->setJunction(junction ? junction : centre);
        cw->setLane1(lane1);
        cw->setLane2(lane2);
        cw->setOffset1(offset);
        cw->setOffset2(offset);
        net.addItem(cw);
        return cw;
    }

    // west (dead end) -> centre (junction) -> east (dead end), 50 m each,
    // one forward lane per edge and a connection across the centre.
    void buildCross()
    {
        west = node(QPointF(-50, 0), Node::DeadEnd);
        centre = node(QPointF(0, 0), Node::Junction);
        east = node(QPointF(50, 0), Node::DeadEnd);
        westEdge = edge(west, centre);
        eastEdge = edge(centre, east);
        laneIn = westEdge->lane(0);
        laneOut = eastEdge->lane(0);
        connection = connect(laneIn, laneOut);
    }

    // Reads the element text into the object (the first start element).
    template <class T> static void read(T *object, const QString &xml, Kavrel *network)
    {
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        object->load(reader, network);
    }

    Kavrel net;
    Node *west = nullptr;
    Node *centre = nullptr;
    Node *east = nullptr;
    Edge *westEdge = nullptr;
    Edge *eastEdge = nullptr;
    Lane *laneIn = nullptr;
    Lane *laneOut = nullptr;
    Connection *connection = nullptr;
};
