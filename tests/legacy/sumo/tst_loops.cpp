// Edges that start and end at one node in the SUMO model: SUMO's converter
// ignores such an edge, so a loop is cut in two at its middle by a split
// junction; one too short for that is left out with a warning.
#include "messagelog.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/control/route.h"

#include <QtTest>

namespace {

// A junction with an arm to a dead end and a loop of two lanes (one each
// way) over the given square side; automatic connections at the junction
// and a route from the arm round the loop.
struct LoopFixture : SumoFixture
{
    explicit LoopFixture(double side)
    {
        centre = node(1, QPointF(0, 0), Node::Junction);
        west = node(2, QPointF(-60, 0), Node::DeadEnd);
        westEdge = edge(west, centre, 1, 1);
        loop = edge(centre, centre, 1, 1);
        loop->setSkeleton(GeoPolyline(QVector<QPointF>{at(0, 0), at(0, side), at(side, side),
                                                       at(side, 0), at(0, 0)},
                                      false),
                          true);
        centre->makeConnections();
        route = new Route(&net);
        route->addEdge(westEdge, true);
        route->addEdge(loop, true);
        net.addItem(route);
    }

    Edge *loop = nullptr;
    Route *route = nullptr;
};

} // namespace

class TestLegacySumoLoops : public QObject
{
    Q_OBJECT

private slots:
    void loopCutInTwo()
    {
        LoopFixture f(40);
        MessageLog log;
        SUMONetPrivate m(&f.net);
        QCOMPARE(log.texts(QtWarningMsg), QStringList());
        for (const SUMOEdge *edge : m.edges)
            QVERIFY2(edge->from() != edge->to(), qPrintable(edge->id()));
        const QList<SUMOEdge *> pieces = m.edgeMap.values(f.loop);
        QCOMPARE(pieces.size(), 4);
        QStringList ends;
        for (const SUMOEdge *piece : pieces) {
            ends << piece->from() + QLatin1Char('>') + piece->to();
            QCOMPARE(piece->lanes().size(), 1);
            // Each piece runs half of the loop's 160 m.
            QVERIFY2(qAbs(piece->shape().length() - 80) < 0.5, qPrintable(piece->id()));
        }
        ends.sort();
        QCOMPARE(ends, (QStringList{"1>s0", "1>s1", "s0>1", "s1>1"}));
        // The route runs over both pieces of the forward run.
        QCOMPARE(edgeIds(*m.routeEdges.value(QString::number(f.route->id()))),
                 (QStringList{"2-1", "1s0", "s01"}));
    }

    void shortLoopLeftOut()
    {
        LoopFixture f(2);
        f.loop->setObjectName(QStringLiteral("Roundel"));
        MessageLog log;
        SUMONetPrivate m(&f.net);
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList{"SUMONet: edge Roundel starts and ends at node 1 and is too short to be "
                             "cut in two: left out"});
        QVERIFY(m.edgeMap.values(f.loop).isEmpty());
        for (const SUMOEdge *edge : m.edges)
            QVERIFY2(edge->from() != edge->to(), qPrintable(edge->id()));
        QCOMPARE(edgeIds(*m.routeEdges.value(QString::number(f.route->id()))), QStringList{"2-1"});
    }
};

KAV_TEST(TestLegacySumoLoops)
#include "tst_loops.moc"
