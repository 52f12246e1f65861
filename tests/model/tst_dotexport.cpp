// The DOT graph export of a network.
#include "documenttest.h"
#include "testregistry.h"

#include "model/network.h"
#include "road/edge.h"
#include "road/node.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kavrela;

namespace {

Node *addNode(Network *net, int id, const QPointF &pos, const QString &name = QString())
{
    // The network is the parent and so owns the node. The name is set before addItem, and the id
    // is given by the test because the expected text uses it as the vertex name.
    auto *node = new Node(pos, net);
    if (!name.isEmpty())
        node->setObjectName(name);
    net->addItem(node, id);
    return node;
}

Edge *addEdge(Network *net, Node *from, Node *to)
{
    auto *edge = new Edge(net);
    // Both ends are set before the edge is added. The id 0 leaves the choice to the network; the
    // export names edges by their nodes, so the number does not matter.
    edge->setStart(from);
    edge->setEnd(to);
    net->addItem(edge, 0);
    return edge;
}

} // namespace

// Each test compares the complete exported file, so the order of vertices and edges, the blanks
// and the missing newline after the last brace are all fixed.
class TestDotExport : public QObject
{
    Q_OBJECT
private slots:
    void graphText_data()
    {
        QTest::addColumn<QString>("networkName");
        QTest::addColumn<QByteArray>("expected");
        // A network without a name still needs a graph name, and the export falls back to a fixed
        // one.
        QTest::newRow("unnamed") << QString()
                                 << QByteArray("digraph \"kavrel\"{\n"
                                               "\t\"1\" [pos=\"0,0\"];\n"
                                               "\t\"2\" [pos=\"30,40\"];\n"
                                               "\t\"1\" -> \"2\";\n}");
        QTest::newRow("named") << QStringLiteral("city")
                               << QByteArray("digraph \"city\"{\n"
                                             "\t\"1\" [pos=\"0,0\"];\n"
                                             "\t\"2\" [pos=\"30,40\"];\n"
                                             "\t\"1\" -> \"2\";\n}");
        // Inside the quoted name a backslash goes before each quote and each backslash, so one
        // backslash becomes two; blanks stay.
        QTest::newRow("name with quote and blank")
            << QStringLiteral("my \"net\" \\ x")
            << QByteArray("digraph \"my \\\"net\\\" \\\\ x\"{\n"
                          "\t\"1\" [pos=\"0,0\"];\n"
                          "\t\"2\" [pos=\"30,40\"];\n"
                          "\t\"1\" -> \"2\";\n}");
    }
    void graphText()
    {
        QFETCH(QString, networkName);
        QFETCH(QByteArray, expected);
        Network net;
        net.setObjectName(networkName);
        // This node is the origin and is written as 0,0. The second gets 130 - 100 = 30 and 200 -
        // 160 = 40: the y axis is turned round, so a smaller y in the network gives a larger one
        // in the graph.
        Node *a = addNode(&net, 1, QPointF(100, 200));
        Node *b = addNode(&net, 2, QPointF(130, 160));
        // The expected text depends on these ids, so a network that numbered the nodes differently
        // fails here with a clear message.
        QCOMPARE(a->id(), 1);
        QCOMPARE(b->id(), 2);
        addEdge(&net, a, b);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("g.dot"));
        QVERIFY(net.exportToDOT(path));
        QVERIFY(net.errorString().isEmpty());
        QCOMPARE(KavTest::fileBytes(path), expected);
    }

    void originIsFirstNodeAwayFromZero()
    {
        Network net;
        // A node at exactly 0,0 is passed over as origin and is itself written as 0,0; moved like
        // the others it would be at -10,5.
        Node *a = addNode(&net, 1, QPointF(0, 0), QStringLiteral("zero"));
        Node *b = addNode(&net, 2, QPointF(10, 5), QStringLiteral("b"));
        // Node 2 at 10,5 is the origin, so this one becomes 12.5 - 10 = 2.5 and 5 - 1 = 4.
        Node *c = addNode(&net, 3, QPointF(12.5, 1), QStringLiteral("c"));
        addEdge(&net, a, b);
        addEdge(&net, b, c);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("g.dot"));
        QVERIFY(net.exportToDOT(path));
        QCOMPARE(KavTest::fileBytes(path), QByteArray("digraph \"kavrel\"{\n"
                                           "\t\"1\" [label=\"zero\", pos=\"0,0\"];\n"
                                           "\t\"2\" [label=\"b\", pos=\"0,0\"];\n"
                                           "\t\"3\" [label=\"c\", pos=\"2.5,4\"];\n"
                                           "\t\"1\" -> \"2\";\n"
                                           "\t\"2\" -> \"3\";\n}"));
    }

    void namesAreQuotedLabels()
    {
        // Names with dashes, blanks and quotes become quoted labels; equal
        // names stay two vertices.
        Network net;
        Node *a = addNode(&net, 1, QPointF(1, 1), QStringLiteral("A-1 \"north\""));
        // The vertices are named by id and the name goes into the label, which keeps the twins
        // apart. With the origin at 1,1 they are written as 1,-1 and 2,-1.
        Node *b = addNode(&net, 2, QPointF(2, 2), QStringLiteral("twin"));
        Node *c = addNode(&net, 3, QPointF(3, 2), QStringLiteral("twin"));
        addEdge(&net, a, b);
        addEdge(&net, b, c);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("g.dot"));
        QVERIFY(net.exportToDOT(path));
        QCOMPARE(KavTest::fileBytes(path), QByteArray("digraph \"kavrel\"{\n"
                                           "\t\"1\" [label=\"A-1 \\\"north\\\"\", pos=\"0,0\"];\n"
                                           "\t\"2\" [label=\"twin\", pos=\"1,-1\"];\n"
                                           "\t\"3\" [label=\"twin\", pos=\"2,-1\"];\n"
                                           "\t\"1\" -> \"2\";\n"
                                           "\t\"2\" -> \"3\";\n}"));
    }

    void unwritableFile()
    {
        Network net;
        addNode(&net, 1, QPointF(1, 1));
        const QString path = QStringLiteral("/nonexistent-dir/sub/g.dot");
        QVERIFY(!net.exportToDOT(path));
        // The text after the prefix comes from the system and is left open.
        QVERIFY2(net.errorString().startsWith(QStringLiteral("Error saving file ") + path + ": "),
                 qPrintable(net.errorString()));
        // A later success empties the error text.
        QTemporaryDir dir;
        // The same network is used again, since a fresh one would have no old error to clear.
        QVERIFY(net.exportToDOT(dir.filePath(QStringLiteral("ok.dot"))));
        QVERIFY(net.errorString().isEmpty());
    }
};

KAV_TEST(TestDotExport)
#include "tst_dotexport.moc"
