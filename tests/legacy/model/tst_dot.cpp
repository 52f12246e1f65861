// The node-edge graph of a legacy network in the DOT language.
#include "testregistry.h"

#include "routefixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An unreadable file gives a null string, so a failed read shows up in the comparisons of the
// tests rather than here.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestLegacyDot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LegacyFixture::initPlane(); }

    void graph()
    {
        // a (the origin) and b 100 m north of it, a two-way edge between
        // them and a one-way edge from b to a nameless node.
        RouteFixture f;
        Node *a = f.node(QPointF(0, 0));
        Node *b = f.node(QPointF(0, 100));
        Node *c = f.node(QPointF(50, 100), Node::DeadEnd);
        a->setObjectName(QStringLiteral("a"));
        b->setObjectName(QStringLiteral("b"));
        // Lane counts of 1 and 1 make two arcs, a to b and b to a; the 1 and 0 of the next edge
        // make a single one.
        f.edge(a, b, 1, 1);
        f.edge(b, c, 1, 0);
        // An edge that lacks its end node draws nothing.
        auto *open = new Edge(&f.net);
        open->setStart(a);
        f.net.addItem(open);
        open->setforwardLanes(1);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("net.dot"));
        QVERIFY2(f.net.exportToDOT(path), qPrintable(f.net.errorString()));
        // The lines are read with value(), which gives an empty string past the end: a short file
        // fails a comparison instead of an assertion in the list.
        const QStringList lines = readAll(path).split(QLatin1Char('\n'));
        const QString ida = QStringLiteral("\"%1\"").arg(a->id());
        const QString idb = QStringLiteral("\"%1\"").arg(b->id());
        const QString idc = QStringLiteral("\"%1\"").arg(c->id());
        // The network has no object name here, and the graph is then called kavrel; namesQuoted
        // sets a name and expects that one in the header.
        QCOMPARE(lines.value(0), QStringLiteral("digraph \"kavrel\"{"));
        QCOMPARE(lines.value(1), QStringLiteral("\t%1 [label=\"a\", pos=\"0,0\"];").arg(ida));
        QVERIFY2(lines.value(2).startsWith(QStringLiteral("\t%1 [label=\"b\", pos=\"").arg(idb)),
                 qPrintable(lines.value(2)));
        // 100 m north: y -100 (six significant digits).
        QVERIFY2(lines.value(2).contains(QStringLiteral(",-100\"];"))
                     || lines.value(2).contains(QStringLiteral(",-99.9")),
                 qPrintable(lines.value(2)));
        // A node without a name gets no label attribute, just its position.
        QVERIFY(lines.value(3).startsWith(QStringLiteral("\t%1 [pos=\"").arg(idc)));
        QCOMPARE(lines.value(4), QStringLiteral("\t%1 -> %2;").arg(ida, idb));
        QCOMPARE(lines.value(5), QStringLiteral("\t%1 -> %2;").arg(idb, ida));
        QCOMPARE(lines.value(6), QStringLiteral("\t%1 -> %2;").arg(idb, idc));
        QCOMPARE(lines.value(7), QStringLiteral("}"));
        // One header, three nodes, three arcs and the brace make eight lines: the open edge added
        // none, and no line break follows the brace.
        QCOMPARE(lines.size(), 8);
    }

    void namesQuoted()
    {
        RouteFixture f;
        f.net.setObjectName(QStringLiteral("my \"net\""));
        Node *a = f.node(QPointF(0, 0));
        // Written without escaping, the quote would end the label, and the rest would be read as a
        // second node y with a shape of its own.
        a->setObjectName(QStringLiteral("x\"];y [shape=box"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("net.dot"));
        QVERIFY(f.net.exportToDOT(path));
        const QString text = readAll(path);
        QVERIFY(text.startsWith(QStringLiteral("digraph \"my \\\"net\\\"\"{\n")));
        QVERIFY2(text.contains(QStringLiteral("[label=\"x\\\"];y [shape=box\", pos=")),
                 qPrintable(text));
    }

    void unwritableFile()
    {
        RouteFixture f;
        f.buildCross();
        // The directory does not exist, so the file cannot be created; the export must return
        // false and name the path in its error text.
        const QString path = QStringLiteral("/nonexistent-dir/net.dot");
        QVERIFY(!f.net.exportToDOT(path));
        QVERIFY2(f.net.errorString().startsWith(QStringLiteral("Error saving file %1: ").arg(path)),
                 qPrintable(f.net.errorString()));
    }
};

// Graphviz judges the graph of names with blanks and quotes. Runs only when
// asked for by class name (the ext test of this area).
class TestLegacyDotExt : public QObject
{
    Q_OBJECT

private slots:
    void graphvizAcceptsGraph()
    {
        // An unset variable splits into one empty entry, which matches no class, so the test is
        // skipped unless the comma-separated list holds the name.
        if (!qEnvironmentVariable("KAV_TEST_CLASS").split(QLatin1Char(','))
                 .contains(QStringLiteral("TestLegacyDotExt")))
            QSKIP("runs as the ext test of this area");
        LegacyFixture::initPlane();
        RouteFixture f;
        f.net.setObjectName(QStringLiteral("legacy net-1"));
        // The names cover a blank with a hyphen, quotes, a backslash, the DOT keyword node, two
        // equal names and no name at all.
        const QStringList names = {QStringLiteral("A-1 north"), QStringLiteral("say \"hi\""),
                                   QStringLiteral("back\\slash"), QStringLiteral("node"),
                                   QStringLiteral("twin"), QStringLiteral("twin"), QString()};
        QList<Node *> nodes;
        int i = 0;
        for (const QString &name : names) {
            Node *n = f.node(QPointF(40.0 * i, 15.0 * (i % 3)));
            n->setObjectName(name);
            nodes << n;
            ++i;
        }
        // k % 2 gives the edges 1, 3 and 5 a backward lane; the edges 0, 2 and 4 stay one-way.
        for (int k = 0; k + 1 < nodes.size(); ++k)
            f.edge(nodes.at(k), nodes.at(k + 1), 1, k % 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("graph.dot"));
        QVERIFY(f.net.exportToDOT(path));

        const QString dot = QStandardPaths::findExecutable(QStringLiteral("dot"));
        QVERIFY2(!dot.isEmpty(), "Graphviz dot not found");
        QProcess run;
        run.start(dot, {QStringLiteral("-Tsvg"), path});
        QVERIFY(run.waitForFinished(60000));
        const QByteArray out = run.readAllStandardOutput();
        const QByteArray err = run.readAllStandardError();
        QVERIFY2(run.exitCode() == 0, err.constData());
        // Any message on the error output fails the test, even when dot exits with 0.
        QVERIFY2(err.isEmpty(), err.constData());
        // Nodes are told apart by id and not by name, so the two called twin stay separate and
        // seven are drawn.
        QCOMPARE(out.count("class=\"node\""), names.size());
        QVERIFY(out.contains("say &quot;hi&quot;"));
        // One arc per direction: three edges are two-way.
        QCOMPARE(out.count("class=\"edge\""), (nodes.size() - 1) + (nodes.size() - 1) / 2);
    }
};

KAV_TEST(TestLegacyDot)
KAV_TEST(TestLegacyDotExt)
#include "tst_dot.moc"
