// Clearance times between legacy signal groups from the crossings of their
// movements.
#include "testregistry.h"

#include "routefixture.h"

#include "legacy/control/conflictmatrix.h"
#include "legacy/control/signalgroup.h"

#include <QtTest>

namespace {

// A junction with arms to the west, south, north and east; a left turn from
// the west (group s) crosses a through movement from the south (group e)
// 25 m along the turn and 8 m along the through path.
struct Crossing : RouteFixture
{
    Crossing()
    {
        centre = node(QPointF(0, 0));
        Node *w = node(QPointF(-100, 0), Node::DeadEnd);
        Node *s = node(QPointF(0, -100), Node::DeadEnd);
        Node *n = node(QPointF(0, 100), Node::DeadEnd);
        Node *e = node(QPointF(100, 0), Node::DeadEnd);
        Edge *fromWest = edge(w, centre);
        Edge *fromSouth = edge(s, centre);
        Edge *toNorth = edge(centre, n);
        Edge *toEast = edge(centre, e);
        turn = connect(fromWest->lane(0), toNorth->lane(0));
        through = connect(fromSouth->lane(0), toEast->lane(0));
        // The skeletons set by hand, not the nodes 100 m away, fix the distances the tests expect.
        // The turn meets the through path at (0, 0): 25 m after its start at (-25, 0), and 8 m
        // after the through path's start at (0, -8).
        turn->setSkeleton(GeoPolyline(QVector<QPointF>{at(-25, 0), at(15, 0), at(15, 30)}));
        through->setSkeleton(GeoPolyline(QVector<QPointF>{at(0, -8), at(0, 20)}));
        // A second movement of the turn's edge, crossing the turn.
        sameEdge = connect(fromWest->lane(0), toEast->lane(0));
        // Cuts the turn at (-5, 0), so a missing conflict between the two cannot come from paths
        // that do not touch.
        sameEdge->setSkeleton(GeoPolyline(QVector<QPointF>{at(-5, -10), at(-5, 10)}));
        groupS = group(turn);
        groupE = group(through);
        groupSame = group(sameEdge);
    }

    SignalGroup *group(Connection *c)
    {
        auto *g = new SignalGroup(&net);
        // This length and the deceleration below are the 6 and the 3 of the sum in
        // workedExample(); changing either changes the expected time there.
        g->setMidVehicleLength(6);
        g->setMaxDeceleration(3);
        g->addConnection(c);
        net.addItem(g);
        return g;
    }

    Connection *turn, *through, *sameEdge;
    SignalGroup *groupS, *groupE, *groupSame;
};

} // namespace

// Each test that needs a network builds its own Crossing, so groups and matrices of one test do
// not reach the next.
class TestLegacyConflictMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LegacyFixture::initPlane(); }

    void workedExample()
    {
        Crossing c;
        // The expected time rests on this speed: 60 km/h is 16.667 m/s, and 8.333 is half of it.
        QCOMPARE(c.turn->maxSpeed(), 60.0);
        const QSharedPointer<ConflictMatrix> m =
            c.net.findConflictMatrix({c.groupS, c.groupE}, true, false);
        QVERIFY(m);
        QVERIFY(c.net.errorString().isEmpty());
        QCOMPARE(m->parent(), &c.net);
        // The off distance is measured along the path of the second group, the on distance along
        // that of the first.
        QVERIFY2(qAbs(m->offDistance(c.groupE, c.groupS) - 25) < 0.01,
                 qPrintable(QString::number(m->offDistance(c.groupE, c.groupS))));
        QVERIFY(qAbs(m->onDistance(c.groupE, c.groupS) - 8) < 0.01);
        // (6 + 25) / 16.667 + 8.333 / 3 = 4.64 s
        const double releaf = m->releaf(c.groupE, c.groupS);
        // 31 / 16.667 = 1.860 and 8.333 / 3 = 2.778 add up to 4.638, within the tolerance of 4.64.
        // The on distance of 8 m has no part in the sum.
        QVERIFY2(qAbs(releaf - 4.64) < 0.005, qPrintable(QString::number(releaf)));
        // The other way round: off 8 along the through path, on 25.
        QVERIFY(qAbs(m->offDistance(c.groupS, c.groupE) - 8) < 0.01);
        QVERIFY(qAbs(m->onDistance(c.groupS, c.groupE) - 25) < 0.01);
    }

    void sameIncomingEdgeNeverConflicts()
    {
        Crossing c;
        const QSharedPointer<ConflictMatrix> m =
            c.net.findConflictMatrix({c.groupS, c.groupSame}, true, false);
        QVERIFY(m);
        // NaN marks a pair without a conflict, so it has to be tested with qIsNaN: a comparison
        // with NaN is false.
        QVERIFY(qIsNaN(m->releaf(c.groupSame, c.groupS)));
        QVERIFY(qIsNaN(m->releaf(c.groupS, c.groupSame)));
        QVERIFY(qIsNaN(m->offDistance(c.groupS, c.groupSame)));
    }

    void selectionLimitsPairs()
    {
        Crossing c;
        QSharedPointer<ConflictMatrix> selection(new ConflictMatrix);
        // Only this ordered pair is entered in the selection, so the result has a time for it and
        // NaN for the reverse pair.
        selection->setReleaf(c.groupE, c.groupS, 1);
        const QSharedPointer<ConflictMatrix> m =
            c.net.findConflictMatrix({c.groupS, c.groupE}, true, false, selection);
        QVERIFY(!qIsNaN(m->releaf(c.groupE, c.groupS)));
        QVERIFY(qIsNaN(m->releaf(c.groupS, c.groupE)));
    }

    void emptyList()
    {
        Crossing c;
        // Without groups the result is a null pointer, not an empty matrix, and the reason is left
        // in errorString().
        QVERIFY(!c.net.findConflictMatrix({}, false, false));
        QCOMPARE(c.net.errorString(), QStringLiteral("Signal group list must contain more than two items"));
    }

    void networkClearedFirst()
    {
        // The network deletes its child matrix; the holder keeps a null one.
        Crossing c;
        QSharedPointer<ConflictMatrix> m = c.net.findConflictMatrix({c.groupS, c.groupE}, true, false);
        QVERIFY(m);
        // Clears while m still holds the matrix; this order is the point of the test, as the reset
        // below then comes after the deletion.
        c.net.clear();
        QVERIFY(!c.net.findChild<ConflictMatrix *>());
        m.reset();
    }

    void tables()
    {
        ConflictMatrix m;
        const auto *a = reinterpret_cast<const SignalGroup *>(&m);
        const auto *b = a + 1;
        QVERIFY(qIsNaN(m.releaf(a, b)));
        m.setReleaf(a, b, 3.5);
        QCOMPARE(m.releaf(a, b), 3.5);
        // Pairs are ordered and each table stands alone: setting (a, b) fills neither (b, a) nor
        // the off distance.
        QVERIFY(qIsNaN(m.releaf(b, a)));
        QVERIFY(qIsNaN(m.offDistance(a, b)));
        m.setOnDistance(a, a, 2);
        QCOMPARE(m.onDistance(a, a), 2.0);
        // Storing NaN makes a pair read as if it had never been set.
        m.setOnDistance(a, a, qQNaN());
        QVERIFY(qIsNaN(m.onDistance(a, a)));
    }
};

KAV_TEST(TestLegacyConflictMatrix)
#include "tst_conflict.moc"
