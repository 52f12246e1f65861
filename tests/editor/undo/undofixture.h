// An editor on a scene network shown in a host view, with an undo stack,
// and small road networks for the undo tests.
#pragma once

#include "undoexactness.h"

#include "netedit.h"
#include "networkg.h"
#include "testhostview.h"

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "model/netobject.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace UndoTest {

using namespace Kavrela;

// Builds a scene, a network on it, a view and an editor over both, and tears them down in
// dependency order. The free functions below grow a network by hand instead of loading the sample:
// nodes first, then edges between them, then groups of edges or lane connections, since each step
// takes pointers made by the one before. The stack starts empty, and nothing here ties it to the
// editor.
struct EditorFixture
{
    EditorFixture()
    {
        net = new Kavrelga::Networkg(&scene);
        view = new TestHostView(&scene);
        edit = new Kavrelga::NetEdit(net, view);
    }
    ~EditorFixture()
    {
        // Undo steps may refer to the editor or to network objects, so they go while both still
        // exist.
        stack.clear();
        delete view; // and the editor with it
        // The scene is a member, destroyed after this body, so it outlives the view and the
        // network built on it.
        delete net;
    }

    bool loadSample()
    {
        return net->load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"));
    }

    // Null when the id is unknown or its object is not a T.
    template <class T> T *find(int id) const { return qobject_cast<T *>(net->findObject(id)); }

    QGraphicsScene scene;
    Kavrelga::Networkg *net = nullptr;
    QGraphicsView *view = nullptr;
    Kavrelga::NetEdit *edit = nullptr;
    QUndoStack stack;
};

inline Node *addNode(Network *net, const QPointF &pos, Node::Type type = Node::Junction)
{
    auto *node = new Node(pos, net);
    node->setType(type);
    net->addItem(node, 0);
    return node;
}

inline Edge *addEdge(Network *net, Node *from, Node *to, int lanes = 1, double width = 3.5)
{
    auto *edge = new Edge(net);
    edge->setStart(from);
    edge->setEnd(to);
    net->addItem(edge, 0);
    edge->setLanesCount(lanes);
    // Widths come after setLanesCount(), so that they reach the lanes it has made.
    for (Lane *lane : edge->lanes())
        lane->setWidth(width);
    return edge;
}

inline EdgeGroup *addGroup(Network *net, Node *start, Node *end, const QList<Edge *> &edges)
{
    auto *group = new EdgeGroup(net);
    group->setStart(start);
    group->setEnd(end);
    net->addItem(group, 0);
    for (Edge *edge : edges)
        group->addEdge(edge);
    return group;
}

inline Connection *addConnection(Network *net, Lane *from, Lane *to)
{
    auto *connection = new Connection(net);
    // Runs from the stop line of the incoming lane to the start line of the outgoing one.
    connection->setFrom(from->stopline());
    connection->setTo(to->startline());
    net->addItem(connection, 0);
    return connection;
}

// Every lane of `in` connected to the lane of `out` with the same index.
inline void connectLanes(Network *net, Edge *in, Edge *out)
{
    // The smaller count bounds the loop: three lanes into two gives 0-0 and 1-1, and lane 2 stays
    // unconnected.
    for (int i = 0; i < qMin(in->lanesCount(), out->lanesCount()); ++i)
        addConnection(net, in->lane(i), out->lane(i));
}

} // namespace UndoTest
