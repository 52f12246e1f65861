// Helpers of the demand tests: small road networks, whole documents written
// and read through the network, and deferred deletions.
#pragma once

#include "../geometry/warninglog.h"
#include "../road/roadfixtures.h"
#include "writtendocuments.h"

#include "control/odmatrix.h"
#include "control/route.h"
#include "control/taz.h"
#include "control/trafficstate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QtTest>

namespace DemandTest {

using namespace Kavrela;
using namespace RoadTest;

// Runs the deletions that objects asked for with deleteLater().
inline void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QByteArray saveNetwork(Network &net, bool fullData = false)
{
    return KavTest::wholeDocument(net, false, fullData);
}

inline bool loadNetwork(Network &net, const QByteArray &document, bool join = false)
{
    QXmlStreamReader reader(document);
    return net.load(reader, join);
}

// A document of the current version with the given body.
inline QByteArray document(const QByteArray &body, const QByteArray &rootAttributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\"" +
           rootAttributes + ">\n" + body + "</Network>\n";
}

// The first object of the class among the network's children.
template <class T> T *first(Network &net)
{
    const QList<T *> all = topLevel<T>(&net);
    return all.isEmpty() ? nullptr : all.constFirst();
}

// A straight road of count one-way edges (one lane each) from west to east
// through junctions length metres apart, each edge joined to the next by a
// lane connection.
struct Chain
{
    QList<Node *> nodes;
    QList<Edge *> edges;
};

inline Chain buildChain(Network *net, int count, double length = 100)
{
    Chain chain;
    for (int i = 0; i <= count; ++i)
        chain.nodes.append(addNode(net, QPointF(i * length, 0)));
    for (int i = 0; i < count; ++i) {
        Edge *edge = addEdge(net, chain.nodes.at(i), chain.nodes.at(i + 1));
        if (i > 0)
            addConnection(net, chain.edges.constLast()->lane(0), edge->lane(0));
        chain.edges.append(edge);
    }
    return chain;
}

inline QList<int> ids(const QList<Edge *> &edges)
{
    QList<int> list;
    for (Edge *edge : edges)
        list.append(edge->id());
    return list;
}

} // namespace DemandTest
