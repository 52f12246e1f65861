// The DOT graph of a network, judged by Graphviz.
#include "testregistry.h"
#include "tools.h"

#include "model/network.h"
#include "road/edge.h"
#include "road/node.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kavrela;

class TestDotExt : public QObject
{
    Q_OBJECT
private slots:
    void graphvizAcceptsGraph()
    {
        // Names that would break a graph written bare: blanks, dashes,
        // quotes, backslashes, keywords, and two nodes of the same name.
        const QStringList names = {QStringLiteral("A-1 north"), QStringLiteral("say \"hi\""),
                                   QStringLiteral("back\\slash"), QStringLiteral("node"),
                                   QStringLiteral("twin"), QStringLiteral("twin"), QString()};
        Network net;
        net.setObjectName(QStringLiteral("my net-1"));
        QList<Node *> nodes;
        int id = 1;
        for (const QString &name : names) {
            auto *node = new Node(QPointF(100 + 17 * id, 50 - 9 * id), &net);
            node->setObjectName(name);
            net.addItem(node, id++);
            nodes << node;
        }
        for (int i = 0; i + 1 < nodes.size(); ++i) {
            auto *edge = new Edge(&net);
            edge->setStart(nodes.at(i));
            edge->setEnd(nodes.at(i + 1));
            net.addItem(edge, 100 + i);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("graph.dot"));
        QVERIFY(net.exportToDOT(path));

        const ToolResult r = runTool(QStringLiteral("dot"), {QStringLiteral("-Tsvg"), path});
        QVERIFY2(r.started, "Graphviz dot could not be started");
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.err.isEmpty());
        // One vertex per node, also for the two nodes named "twin".
        QCOMPARE(r.out.count("class=\"node\""), names.size());
        QVERIFY(r.out.contains("say &quot;hi&quot;"));
        QCOMPARE(r.out.count("class=\"edge\""), nodes.size() - 1);
    }
};

KAV_TEST(TestDotExt)
#include "tst_dot_ext.moc"
