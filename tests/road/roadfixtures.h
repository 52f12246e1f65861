// Road networks built through the API, a reader and a writer of their
// top-level elements, and helpers shared by the road tests.
#pragma once

#include "model/customobject.h"
#include "model/netobjecttype.h"
#include "model/network.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include "writtendocuments.h"

#include <QBuffer>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace RoadTest {

using namespace Kavrela;

inline Node *addNode(Network *net, const QPointF &pos, Node::Type type = Node::Junction)
{
    auto *node = new Node(pos, net);
    node->setType(type);
    net->addItem(node, 0);
    return node;
}

// An edge with lanes of the given width; its lanes are registered with the
// network as setLanesCount creates them.
inline Edge *addEdge(Network *net, Node *from, Node *to, int lanes = 1, double width = 3.75)
{
    auto *edge = new Edge(net);
    edge->setStart(from);
    edge->setEnd(to);
    net->addItem(edge, 0);
    edge->setLanesCount(lanes);
    for (Lane *lane : edge->lanes())
        lane->setWidth(width);
    return edge;
}

inline EdgeGroup *addGroup(Network *net, Node *start, Node *end, const QList<Edge *> &edges = {})
{
    auto *group = new EdgeGroup(net);
    group->setStart(start);
    group->setEnd(end);
    net->addItem(group, 0);
    for (Edge *edge : edges)
        group->addEdge(edge);
    return group;
}

inline CrossWalk *addCrossWalk(Network *net, Node *junction, Lane *lane1, double offset1,
                               Lane *lane2, double offset2)
{
    auto *crosswalk = new CrossWalk(net);
    crosswalk->setJunction(junction);
    crosswalk->setLane1(lane1);
    crosswalk->setOffset1(offset1);
    crosswalk->setLane2(lane2);
    crosswalk->setOffset2(offset2);
    net->addItem(crosswalk, 0);
    return crosswalk;
}

inline Connection *addConnection(Network *net, Lane *from, Lane *to)
{
    auto *connection = new Connection(net);
    connection->setFrom(from->stopline());
    connection->setTo(to->startline());
    net->addItem(connection, 0);
    return connection;
}

// A square grid of junctions, spacing metres apart, joined by roads of two
// one-way edges (one lane each, kept right by the lanes offset), with a lane
// connection from every incoming to every outgoing edge at each junction
// except the turn back.
struct Grid
{
    int size = 0;
    QVector<Node *> nodes;
    QList<Edge *> edges;
    QList<Connection *> connections;
    QHash<QPair<Node *, Node *>, Edge *> edgeBetween;

    Node *node(int column, int row) const { return nodes.at(row * size + column); }
    Edge *edge(Node *from, Node *to) const { return edgeBetween.value(qMakePair(from, to)); }
};

inline Grid buildGrid(Network *net, int size, double spacing = 100, int lanes = 1,
                      double laneWidth = 3.5)
{
    Grid grid;
    grid.size = size;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column)
            grid.nodes.append(addNode(net, QPointF(column * spacing, row * spacing)));
    }
    auto road = [&](Node *a, Node *b) {
        for (const auto &ends : {qMakePair(a, b), qMakePair(b, a)}) {
            Edge *edge = addEdge(net, ends.first, ends.second, lanes, laneWidth);
            edge->setLanesOffset(lanes * laneWidth * 0.5);
            grid.edges.append(edge);
            grid.edgeBetween.insert(ends, edge);
        }
    };
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            if (column + 1 < size)
                road(grid.node(column, row), grid.node(column + 1, row));
            if (row + 1 < size)
                road(grid.node(column, row), grid.node(column, row + 1));
        }
    }
    for (Node *node : qAsConst(grid.nodes)) {
        const QList<Edge *> edges = node->edges();
        for (Edge *in : edges) {
            if (in->end() != node)
                continue;
            for (Edge *out : edges) {
                if (out->start() != node || out->end() == in->start())
                    continue;
                for (int i = 0; i < lanes; ++i)
                    grid.connections.append(addConnection(net, in->lane(i), out->lane(i)));
            }
        }
    }
    return grid;
}

// Every network object of the network, parents before children.
inline QList<NetObject *> allObjects(Network *net)
{
    return net->findChildren<NetObject *>();
}

// Brings every derived value of the network up to date, so that every object
// is clean.
inline void refreshAll(Network *net)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (NetObject *obj : allObjects(net)) {
            if (auto *node = qobject_cast<Node *>(obj)) {
                node->pos();
                node->shape();
                node->defaultStoplinesOffset();
            } else if (auto *edge = qobject_cast<Edge *>(obj)) {
                edge->skeleton();
                edge->carriagewaySkeleton();
            } else if (auto *lane = qobject_cast<Lane *>(obj)) {
                lane->shape();
            } else if (auto *line = qobject_cast<Stopline *>(obj)) {
                line->line();
            } else if (auto *connection = qobject_cast<Connection *>(obj)) {
                connection->skeleton();
            }
        }
    }
}

template <class T> QList<T *> topLevel(Network *net)
{
    QList<T *> list = net->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(list.begin(), list.end(), [](T *a, T *b) { return a->id() < b->id(); });
    return list;
}

// The top-level objects below a "Network" root: nodes, edges and
// connections, each in id order, then the custom objects.
inline QByteArray writeRoadDocument(Network *net, bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(x_Network);
    if (fullData)
        writer.writeAttribute(x_full_data, QStringLiteral("true"));
    for (Node *obj : topLevel<Node>(net))
        obj->save(writer, fullData);
    for (Edge *obj : topLevel<Edge>(net))
        obj->save(writer, fullData);
    for (Connection *obj : topLevel<Connection>(net))
        obj->save(writer, fullData);
    for (CustomObject *obj : topLevel<CustomObject>(net))
        obj->save(writer, fullData);
    writer.writeEndElement();
    writer.writeEndDocument();
    return data;
}

// Reads the top-level elements of a document into the network as the
// document reader dispatches them: an object with the element's id is read
// again in place, a new one is made by its row of the object-type table or
// as a custom object. Returns the error text.
inline QString readRoadDocument(Network *net, const QByteArray &data,
                                QList<NetObject *> *read = nullptr)
{
    QXmlStreamReader reader(data);
    bool fullData = false;
    try {
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            if (reader.name() == x_Network) {
                fullData = reader.attributes().value(x_full_data).toString().toLower() == "true";
                continue;
            }
            NetObject *obj = net->findObject(readIdAttribute(reader));
            if (obj) {
                obj->load(reader, net, fullData);
            } else {
                for (const NetObjectType &type : netObjectTypes) {
                    if (type.fromStream && type.tag == reader.name()) {
                        obj = type.fromStream(reader, net, fullData);
                        break;
                    }
                }
                if (!obj) {
                    obj = new CustomObject(net);
                    obj->load(reader, net, fullData);
                }
            }
            net->addItem(obj, 0);
            if (read)
                read->append(obj);
        }
    } catch (const QString &error) {
        return error;
    }
    if (reader.hasError())
        return reader.errorString();
    return QString();
}

// A reader standing at the first element below the root.
inline void startAtFirstChild(QXmlStreamReader &reader)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() != x_Network)
            return;
    }
}

// The element of one object alone.
inline QByteArray elementText(NetObject *obj, bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    obj->save(writer, fullData);
    return data;
}

// Reads the first element of text into obj (in place).
inline QString reloadElement(NetObject *obj, Network *net, const QByteArray &text,
                             bool fullData = false)
{
    QXmlStreamReader reader(QByteArray("<Network>") + text + QByteArray("</Network>"));
    startAtFirstChild(reader);
    try {
        obj->load(reader, net, fullData);
    } catch (const QString &error) {
        return error;
    }
    return QString();
}

// Empty when the documents are equal byte for byte; else their first
// differing lines.
inline QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return QString();
    const QList<QByteArray> linesA = a.split('\n');
    const QList<QByteArray> linesB = b.split('\n');
    for (int i = 0; i < std::max(linesA.size(), linesB.size()); ++i) {
        const QByteArray lineA = linesA.value(i);
        const QByteArray lineB = linesB.value(i);
        if (lineA != lineB)
            return QStringLiteral("line %1:\n%2\n%3")
                .arg(i + 1)
                .arg(QString(lineA), QString(lineB));
    }
    return QStringLiteral("documents differ");
}

// Fails the test with the first differing lines of two documents.
#define KAV_COMPARE_DOCUMENTS(actual, expected)                                                    \
    do {                                                                                           \
        const QString difference = RoadTest::firstDifference(actual, expected);                    \
        if (!difference.isEmpty())                                                                 \
            QFAIL(qPrintable(difference));                                                         \
    } while (false)

// The position prefix of reading errors for the first start tag named
// element in a one-line document.
inline QString positionPrefix(const QString &document, const QString &element)
{
    const int start = document.indexOf(QLatin1Char('<') + element);
    const int column = document.indexOf(QLatin1Char('>'), start) + 1;
    return QStringLiteral("%1 (row 1, column %2): ").arg(element).arg(column);
}

// The whole network document as Network::save writes it.
inline QByteArray saveNetwork(Network *net, bool fullData = false)
{
    const QByteArray data = KavTest::wholeDocument(*net, false, fullData);
    return data.isEmpty() ? QByteArray("error: ") + net->errorString().toUtf8() : data;
}

// Network::load of a whole document; the error text, empty on success.
inline QString loadNetwork(Network *net, const QByteArray &data, bool join = false)
{
    QXmlStreamReader reader(data);
    if (net->load(reader, join))
        return QString();
    return net->errorString();
}

} // namespace RoadTest
