// Identities of the road classes and their rows of the object-type table.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

// Checks how road objects name themselves and how the rows of netObjectTypes turn XML elements
// into objects. One slot builds a small network and compares each object's class name, JSON tag
// and className property. The other checks which reader functions three rows hold and how they
// treat an element that isn't theirs.
class TestRoadTypes : public QObject
{
    Q_OBJECT
private slots:
    void identities()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Edge *edge = addEdge(&net, a, addNode(&net, QPointF(10, 0)));
        Lane *lane = edge->lane(0);
        // The second edge runs back from the first one's end node to a, so the connection joins
        // two lanes that meet at that node.
        Connection *connection = addConnection(&net, lane, addEdge(&net, edge->end(), a)->lane(0));
        const QList<QPair<NetObject *, QStringList>> table = {
            {a, {"Kavrela::Node", "node", "Node"}},
            {edge, {"Kavrela::Edge", "edge", "Edge"}},
            {lane, {"Kavrela::Lane", "lane", "Lane"}},
            {lane->stopline(), {"Kavrela::Stopline", "stopline", "Stopline"}},
            {connection, {"Kavrela::Connection", "connection", "Connection"}}};
        for (const auto &row : table) {
            QCOMPARE(QString(row.first->metaObject()->className()), row.second.at(0));
            QCOMPARE(row.first->jsonTag(), row.second.at(1));
            QCOMPARE(row.first->property("className").toString(), row.second.at(2));
        }
        QCOMPARE(Node::tag(), QString("Node"));
        // Comparing addresses shows that tag() returns a reference to the same string on each
        // call.
        QCOMPARE(&Node::tag(), &Node::tag());
        QCOMPARE(Edge::tag(), QString("Edge"));
        QCOMPARE(Lane::tag(), QString("Lane"));
        QCOMPARE(Connection::tag(), QString("Connection"));
    }

    void tableRows()
    {
        QVERIFY(netObjectTypes[0].fromStream == &Node::fromStream);
        QVERIFY(netObjectTypes[1].fromStream == &Edge::fromStream);
        QVERIFY(netObjectTypes[3].fromStream == &Connection::fromStream);
        Network net;
        // Element names are case-sensitive: Node becomes a Node, while the lower-case node is kept
        // as a CustomObject, which gives one of each.
        QCOMPARE(readRoadDocument(&net, R"(<Network><node id="1" pos="0,0"/>)"
                                        R"(<Node id="2" pos="0,0"/></Network>)"),
                 QString());
        QCOMPARE(topLevel<Node>(&net).size(), 1);
        QCOMPARE(topLevel<CustomObject>(&net).size(), 1);
        for (int row : {0, 1, 3}) {
            QXmlStreamReader reader(QByteArrayLiteral("<Network><Other id=\"3\"/></Network>"));
            startAtFirstChild(reader);
            QCOMPARE(netObjectTypes[row].fromStream(reader, &net, false), nullptr);
            // A row that doesn't match must leave the reader on the start element, so that another
            // row can still read it.
            QVERIFY(reader.isStartElement());
        }
    }
};

KAV_TEST(TestRoadTypes)
#include "tst_roadtypes.moc"
