// Node: element reading and writing, position and type changes, the default
// stop-line offset, edge order and weights.
#include "testregistry.h"

#include "roadfixtures.h"

#include "model/network_p.h"

#include <QtTest>

#include <cmath>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// A network whose reader state the tests can set.
class OpenNetwork : public Network
{
public:
    // Opens the protected private data to the tests; the pointer still belongs to the network.
    NetworkPrivate *priv() { return d_ptr; }
};

// The bits each object reported, in order of reporting.
struct ChangeLog
{
    // The object pointers are borrowed, so entries are good only while the watched network lives.
    QList<QPair<NetObject *, int>> entries;
    // The handler keeps a pointer to this log, so the log must not be copied to another place or
    // destroyed while the object can still report. The sender is stored because it need not be the
    // watched object.
    void watch(NetObject *obj)
    {
        QObject::connect(obj, &NetObject::changed, [this](NetObject *sender, int bits) {
            entries.append({sender, bits});
        });
    }
};

} // namespace

class TestNode : public QObject
{
    Q_OBJECT
private slots:
    // The elements are spelled exactly as the writer puts them, with two decimals and a fixed
    // order of attributes, because the plain rows are compared with the input as text.
    void elementRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("fullData");
        const QByteArray deadEnd = R"(<Node id="3" pos="1.50,-2.25" type="DeadEnd"/>)";
        const QByteArray junction = R"(<Node id="4" pos="10.00,20.00" type="Junction"/>)";
        // This row gathers what a node must carry through unchanged: a name, an unknown attribute,
        // a shape of its own, an unknown child element and a CDATA text.
        const QByteArray custom =
            R"(<Node name="Cross" id="5" colour="red" pos="0.00,0.00" type="Controlled" )"
            R"(shape="-5.00,-5.00 5.00,-5.00 5.00,5.00 -5.00,-5.00" auto_shape="false">)"
            R"(<Note id="-1" kind="a">text</Note><![CDATA[remark]]></Node>)";
        for (bool full : {false, true}) {
            const char *suffix = full ? " full" : "";
            QTest::addRow("dead end%s", suffix) << deadEnd << full;
            QTest::addRow("junction%s", suffix) << junction << full;
            QTest::addRow("custom shape%s", suffix) << custom << full;
        }
    }
    void elementRoundTrip()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, fullData);
        Network first;
        QCOMPARE(readRoadDocument(&first, "<Network>" + element + "</Network>"), QString());
        const QByteArray written = writeRoadDocument(&first, fullData);
        Network second;
        QCOMPARE(readRoadDocument(&second, written), QString());
        QCOMPARE(writeRoadDocument(&second, fullData), written);
        // The full form may add attributes, such as the shape of a junction, so it is compared
        // only with a second writing and not with the input.
        if (!fullData)
            QCOMPARE(QString(elementText(topLevel<Node>(&first).first())), QString(element));
    }

    // A junction without edges has an empty shape, yet the full form still writes it, together
    // with auto_shape. A dead end writes no shape in the full form, and in the plain form not even
    // after a custom one was set.
    void fullDataWritesTheJunctionShape()
    {
        Network net;
        Node *deadEnd = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *junction = addNode(&net, QPointF(1, 1), Node::Junction);
        QVERIFY(!elementText(junction, false).contains("shape"));
        QVERIFY(elementText(junction, true).contains(R"(shape="" auto_shape="true")"));
        QVERIFY(!elementText(deadEnd, true).contains("shape"));
        deadEnd->setCustomShape(GeoShape(QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}}));
        QVERIFY(!elementText(deadEnd, false).contains("shape"));
    }

    void readErrors_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pos") << R"(<Network><Node id="1" type="Junction"/></Network>)"
                                << "'pos' attribute not defined";
        QTest::newRow("empty pos") << R"(<Network><Node id="1" pos=""/></Network>)"
                                   << "'pos' attribute not defined";
        QTest::newRow("one number") << R"(<Network><Node id="1" pos="12"/></Network>)"
                                    << "'pos' attribute is invalid";
        QTest::newRow("not numbers") << R"(<Network><Node id="1" pos="a,b"/></Network>)"
                                     << "'pos' attribute is invalid";
        // The empty message marks the row in which the XML itself is broken and the error comes
        // from the reader.
        QTest::newRow("bad child") << R"(<Network><Node id="1" pos="1,2"><X></Node></Network>)"
                                   << "";
    }
    void readErrors()
    {
        QFETCH(QString, document);
        QFETCH(QString, message);
        Network net;
        const QString error = readRoadDocument(&net, document.toUtf8());
        if (message.isEmpty()) {
            // The reader's own error, behind the position of the element.
            QVERIFY(error.contains("Opening and ending tag mismatch"));
            // The position named is that of the child X, the innermost element being read, and not
            // that of the node.
            QVERIFY(error.startsWith("X (row 1, column"));
        } else {
            QCOMPARE(error, positionPrefix(document, "Node") + message);
        }
        // A failed read must not leave a half-read node in the network.
        QVERIFY(topLevel<Node>(&net).isEmpty());
    }

    // A type text that names no type reads as the default, so that the
    // node is written in a form that reads again.
    void unknownTypeIsDeadEnd()
    {
        Network net;
        QCOMPARE(readRoadDocument(
                     &net, R"(<Network><Node id="1" pos="0,0" type="Roundabout"/></Network>)"),
                 QString());
        Node *node = topLevel<Node>(&net).first();
        QCOMPARE(node->type(), Node::DeadEnd);
        QVERIFY(elementText(node).contains(R"(type="DeadEnd")"));
    }

    // A junction made a dead end keeps the model in a state a document
    // holds: the connections of its lanes go and it leaves its granule, so
    // that the saved network reads back as it was saved.
    void junctionMadeDeadEndReadsBack()
    {
        Network net;
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        auto *node = qobject_cast<Node *>(net.findObject(1));
        QVERIFY(node);
        // These checks make sure the example really has connections and a granule at this node;
        // without them the empty results after setType would prove nothing.
        QCOMPARE(node->type(), Node::Controlled);
        QVERIFY(!node->connections().isEmpty());
        QVERIFY(node->granule());
        node->setType(Node::DeadEnd);
        QVERIFY(node->connections().isEmpty());
        QVERIFY(!node->granule());
        // Both sides are checked: edges that end at the node lose the connections at their stop
        // lines, edges that start there those at their start lines.
        for (Edge *edge : node->edges()) {
            for (Lane *lane : edge->lanes()) {
                if (edge->end() == node)
                    QCOMPARE(lane->stopline()->connectionCount(), 0);
                if (edge->start() == node)
                    QCOMPARE(lane->startline()->connectionCount(), 0);
            }
        }
        const QByteArray written = writeRoadDocument(&net, false);
        Network again;
        QCOMPARE(readRoadDocument(&again, written), QString());
        QCOMPARE(writeRoadDocument(&again, false), written);
    }

    // A connection at a node whose type the document names wrongly (read as
    // a dead end) cannot be read: the message names the type.
    void unknownTypeNamedInConnectionError()
    {
        // Lanes 5 and 7 meet at node 1, which is read as a dead end, so lane 5 has no stop line to
        // connect. The message must quote the text of the document, since the type the node holds
        // would only say DeadEnd and hide the cause.
        Network net;
        const QString error = readRoadDocument(
            &net, R"(<Network><Node id="1" pos="0,0" type="Roundabout"/>)"
                  R"(<Node id="2" pos="-100,0"/><Node id="3" pos="100,0"/>)"
                  R"(<Edge id="4" from="2" to="1"><Lane id="5"/></Edge>)"
                  R"(<Edge id="6" from="1" to="3"><Lane id="7"/></Edge>)"
                  R"(<Connection id="8" from="5" to="7"/></Network>)");
        QVERIFY2(error.contains(QStringLiteral("lane '5' has no stopline: its node 1 has the "
                                               "unknown type 'Roundabout'")),
                 qPrintable(error));
    }

    void geographicPositionsConverted()
    {
        OpenNetwork net;
        // The version has to be set before the document is read, because it decides whether
        // positions are taken as degrees and converted.
        net.priv()->version = 10;
        QVERIFY(net.needCoordTransform());
        QCOMPARE(readRoadDocument(&net, R"(<Network><Node id="1" pos="37.6,55.7"/>)"
                                        R"(<Node id="2" pos="37.601,55.7"/></Network>)"),
                 QString());
        const QList<Node *> nodes = topLevel<Node>(&net);
        // The first node becomes the origin of the plane, and later positions are measured from
        // it.
        QCOMPARE(nodes.at(0)->pos(), QPointF(0, 0));
        // One degree of longitude is about 111.3 km at the equator and shrinks with the cosine of
        // the latitude: 0.001 x 111300 x 0.5635 is about 62.7 m. Half a metre is left for
        // differences between projections.
        QVERIFY(std::abs(nodes.at(1)->pos().x() - 62.8) < 0.5);
        QVERIFY(std::abs(nodes.at(1)->pos().y()) < 0.5);
    }

    // The element gives neither type, name nor shape, so each of these must fall back to its
    // default and must not keep the old value. A node read into an empty network from the same
    // text serves as the measure.
    void inPlaceReloadEqualsFreshRead()
    {
        Network net;
        Node *node = addNode(&net, QPointF(10, 10), Node::Controlled);
        node->setObjectName("Old");
        node->setProperty("colour", "red");
        node->setCustomShape(GeoShape(QVector<QPointF>{{0, 0}, {4, 0}, {4, 4}, {0, 0}}));
        // The node owns this child, and the reload must delete it.
        new CustomObject(node);
        const QByteArray element =
            QStringLiteral(R"(<Node id="%1" pos="5,6"/>)").arg(node->id()).toUtf8();
        QCOMPARE(reloadElement(node, &net, element), QString());

        Network freshNet;
        QCOMPARE(readRoadDocument(&freshNet, "<Network>" + element + "</Network>"), QString());
        Node *fresh = topLevel<Node>(&freshNet).first();
        QCOMPARE(node->type(), Node::DeadEnd);
        QVERIFY(node->autoShape());
        QVERIFY(node->shape().isEmpty());
        QCOMPARE(node->objectName(), QString());
        QVERIFY(node->dynamicPropertyNames().isEmpty());
        QVERIFY(node->children().isEmpty());
        QCOMPARE(node->pos(), QPointF(5, 6));
        QCOMPARE(elementText(node, true), elementText(fresh, true));
        QCOMPARE(node->toVariantMap(false, false), fresh->toVariantMap(false, false));
    }

    void setPosIgnoresFuzzyEqualPoints()
    {
        Network net;
        Node *node = addNode(&net, QPointF(10, 20));
        // Asking for the shape and the offset works off the pending changes. Without these two
        // calls the flags would not be 0 and the checks after setPos would say nothing.
        node->shape();
        node->defaultStoplinesOffset();
        QCOMPARE(node->changesFlags(), 0);
        ChangeLog log;
        log.watch(node);
        int moved = 0;
        connect(node, &Node::posChanged, [&moved] { ++moved; });
        // The number does differ from 10 as a double, but only by rounding, so neither a signal, a
        // report nor a flag may follow.
        node->setPos(QPointF(10 + 1e-13, 20));
        QCOMPARE(moved, 0);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(node->changesFlags(), 0);
        node->setPos(QPointF(11, 20));
        QCOMPARE(moved, 1);
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(node->pos(), QPointF(11, 20));
        // The mask is needed because a move may mark other bits as well.
        QCOMPARE(node->changesFlags() & Node::dfOwnGeometry, int(Node::dfOwnGeometry));
    }

    void customShapeMovesWithTheNode()
    {
        Network net;
        Node *node = addNode(&net, QPointF(0, 0));
        const GeoShape square(QVector<QPointF>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}});
        QVERIFY(node->setCustomShape(square));
        // Setting the same shape again returns false, which tells the caller that nothing changed.
        QVERIFY(!node->setCustomShape(square));
        QVERIFY(!node->autoShape());
        // The points of a custom shape are absolute, so the node has to shift them by its own
        // move, here from (0, 0) by (10, 5). The shape must remain custom in doing so.
        node->setPos(QPointF(10, 5));
        GeoShape moved = square;
        moved.translate(QPointF(10, 5));
        QCOMPARE(node->shape(), moved);
        QVERIFY(!node->autoShape());
    }

    // Leaving the dead end type changes the geometry at the node, while the step from Junction to
    // Controlled does not. The second step must therefore emit typeChanged and nothing more.
    void typeChangesMarkOnlyAcrossDeadEnd()
    {
        Network net;
        Node *node = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        ChangeLog log;
        log.watch(node);
        QList<int> types;
        connect(node, &Node::typeChanged, [&types](const QVariant &t) { types.append(t.toInt()); });
        node->setType(Node::Junction);
        QCOMPARE(types, QList<int>{Node::Junction});
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries.first().first, node);
        QCOMPARE(log.entries.first().second,
                 int(Node::dfOwnGeometry | Node::dfEdges | Node::dfDefaultStoplineOffset));
        // The edges bit is reported but does not stay pending on the node, unlike the other two.
        QCOMPARE(node->changesFlags(), int(Node::dfOwnGeometry | Node::dfDefaultStoplineOffset));
        // Reading both values clears the two pending flags, so that the final check of 0 belongs
        // to the second type change.
        node->shape();
        node->defaultStoplinesOffset();
        log.entries.clear();
        node->setType(Node::Controlled);
        QCOMPARE(types.size(), 2);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(node->changesFlags(), 0);
    }

    void defaultStoplinesOffset()
    {
        Network net;
        Node *centre = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        // A dead end has no offset. NaN is unequal to itself, so a plain comparison would not work
        // here.
        QVERIFY(qIsNaN(centre->defaultStoplinesOffset()));
        centre->setType(Node::Junction);
        // A junction without edges has an offset of 0, not NaN.
        QCOMPARE(centre->defaultStoplinesOffset(), 0.0);
        Node *west = addNode(&net, QPointF(-100, 0));
        Node *east = addNode(&net, QPointF(100, 0));
        addEdge(&net, west, centre, 1, 3.75);
        QCOMPARE(centre->defaultStoplinesOffset(), 3.75);
        Edge *wide = addEdge(&net, centre, east, 2, 3.5);
        // The widest road counts, not the sum: the larger of 3.75 and 2 x 3.5 = 7.
        QCOMPARE(centre->defaultStoplinesOffset(), 7.0);
        // Deleting an edge must take it off its nodes and drop the computed offset; a value kept
        // from before would still be 7.
        delete wide;
        QCOMPARE(centre->defaultStoplinesOffset(), 3.75);
    }

    // The weight is the straight distance between neighbours, here the root of 30 x 30 + 40 x 40 =
    // 50. One edge serves both directions. A node without a common edge, or null, gives infinity,
    // so callers need no separate check.
    void weight()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(30, 40));
        Node *c = addNode(&net, QPointF(100, 0));
        addEdge(&net, a, b);
        QCOMPARE(a->weight(b), 50.0);
        QCOMPARE(b->weight(a), 50.0);
        QVERIFY(std::isinf(a->weight(c)));
        QVERIFY(std::isinf(a->weight(nullptr)));
    }

    // The key is the angle at which an edge leaves the centre, whichever way its traffic runs. It
    // grows clockwise with y pointing up: the edge at (0, -100) gets 90 and the one at (0, 100)
    // gets 270.
    void sortedEdgesByDirection()
    {
        Network net;
        Node *centre = addNode(&net, QPointF(0, 0));
        Edge *fromWest = addEdge(&net, addNode(&net, QPointF(-100, 0)), centre);
        Edge *toEast = addEdge(&net, centre, addNode(&net, QPointF(100, 0)));
        Edge *toNorth = addEdge(&net, centre, addNode(&net, QPointF(0, 100)));
        Edge *fromSouth = addEdge(&net, addNode(&net, QPointF(0, -100)), centre);
        // This edge has no lanes and must be left out, otherwise a fifth key would appear between
        // 270 and 360.
        addEdge(&net, centre, addNode(&net, QPointF(50, 50)), 0);
        const QMap<double, Edge *> sorted = centre->sortedEdges();
        QCOMPARE(sorted.keys(), QList<double>({0, 90, 180, 270}));
        QCOMPARE(sorted.values(), QList<Edge *>({toEast, fromSouth, fromWest, toNorth}));
    }

    void connectionsAtStopLines()
    {
        Network net;
        Node *centre = addNode(&net, QPointF(0, 0));
        Node *west = addNode(&net, QPointF(-100, 0));
        Node *east = addNode(&net, QPointF(100, 0));
        Edge *in = addEdge(&net, west, centre, 2);
        Edge *out = addEdge(&net, centre, east, 2);
        Edge *back = addEdge(&net, east, centre, 1);
        // The connection of lane 1 is made before that of lane 0 on purpose: the result must
        // follow the incoming edges and their lanes, not the order of creation.
        Connection *c1 = addConnection(&net, in->lane(1), out->lane(1));
        Connection *c0 = addConnection(&net, in->lane(0), out->lane(0));
        Connection *c2 = addConnection(&net, back->lane(0), addEdge(&net, centre, west)->lane(0));
        addConnection(&net, out->lane(0), back->lane(0)); // at the east node
        // The connection at the east node is missing from the list because the lane it comes from
        // ends there and not at the centre.
        QCOMPARE(centre->connections(), QList<Connection *>({c0, c1, c2}));
    }
};

KAV_TEST(TestNode)
#include "tst_node.moc"
