// A generated grid network read back from its own document.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

// Builds grids with known counts, writes them to a document and reads that into a second network.
// One test compares text, counts and a computed lane line; the other makes sure that reading alone
// leaves no object marked as changed.
class TestGridDocument : public QObject
{
    Q_OBJECT
private slots:
    void gridRoundTrip_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<int>("size");
        QTest::newRow("plain 30 x 30") << false << 30;
        // Full data takes the same paths with all geometry written out; a
        // quarter of the grid keeps the run short under the sanitizers.
        QTest::newRow("full data 15 x 15") << true << 15;
    }
    void gridRoundTrip()
    {
        QFETCH(bool, fullData);
        QFETCH(int, size);
        QElapsedTimer timer;
        timer.start();
        Network net;
        const Grid grid = buildGrid(&net, size);
        // Nodes on the four sides without the corners: 4 * 28 = 112 for size 30, with 28 * 28 =
        // 784 inner nodes.
        const int borderNodes = 4 * (size - 2);
        const int innerNodes = (size - 2) * (size - 2);
        QCOMPARE(grid.nodes.size(), size * size);
        // Each row and column has size - 1 gaps, each with an edge either way: 2 * 2 * 30 * 29 =
        // 3480 for size 30.
        QCOMPARE(grid.edges.size(), 2 * 2 * size * (size - 1));
        // Corners with 2 turns, border nodes with 6, inner nodes with 12.
        QCOMPARE(grid.connections.size(), 4 * 2 + borderNodes * 6 + innerNodes * 12);
        const QByteArray written = writeRoadDocument(&net, fullData);

        Network second;
        QCOMPARE(readRoadDocument(&second, written), QString());
        QCOMPARE(topLevel<Connection>(&second).size(), grid.connections.size());
        KAV_COMPARE_DOCUMENTS(writeRoadDocument(&second, fullData), written);
        // The copy computes what the original did.
        Edge *edge = topLevel<Edge>(&second).at(123);
        // The partner is looked up by id, as ids survive the read and positions in a list need not
        // match.
        QCOMPARE(edge->lane(0)->skeleton(),
                 qobject_cast<Edge *>(net.findObject(edge->id()))->lane(0)->skeleton());
        qInfo("%d x %d grid, %s: built, written and read back in %lld ms", size, size,
              fullData ? "full data" : "plain", timer.elapsed());
    }

    void freshReadReportsNoChanges_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }
    void freshReadReportsNoChanges()
    {
        QFETCH(bool, fullData);
        Network net;
        const Grid grid = buildGrid(&net, 3, 80, 2);
        // Values set by hand, here a custom line and below a slope, must count as read state and
        // not as changes.
        grid.connections.first()->setSkeleton(
            GeoPolyline(QVector<QPointF>{{0, 0}, {1, 1}, {2, 0}}));
        grid.edges.first()->setSlope(2);
        Network second;
        QCOMPARE(readRoadDocument(&second, writeRoadDocument(&net, fullData)), QString());
        for (NetObject *obj : allObjects(&second)) {
            // With true as its first argument the map holds only what changed, so a fresh read
            // must give an empty one.
            const QVariantMap changes = obj->toVariantMap(true, false);
            QVERIFY2(changes.isEmpty(),
                     qPrintable(obj->jsonTag() + ": " + QStringList(changes.keys()).join(' ')));
        }
    }
};

KAV_TEST(TestGridDocument)
#include "tst_grid.moc"
