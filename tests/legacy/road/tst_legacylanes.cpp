// Lane geometry of the network's update, lane splits with their neighbours
// and markers, and the connections that class changes remove.
#include "roadfixture.h"
#include "testregistry.h"

#include "messagelog.h"

#include <QPointer>
#include <QtTest>

#include <cmath>

using namespace RoadFixture;

namespace {

// The classes are plain ints so that they can be or-ed together and fill int columns of the data
// tables; they are turned back into Split::VehicleClasses where a split or lane takes them.
constexpr int kPrivate = Split::vcPrivate;
constexpr int kBus = Split::vcBus;
constexpr int kTram = Split::vcTram;

// A new registered split of the lane.
Split *addSplitAt(Lane *lane, double distance, int allowed)
{
    // Distance and classes are set before addSplit, because the lane places the split by its
    // distance and deletes a listed one that has the same distance.
    auto *split = new Split(lane);
    split->setDistance(distance);
    split->setAllowed(Split::VehicleClasses(allowed));
    lane->addSplit(split);
    // The network is found through the edge's QObject parent. Where that parent is no Kavrel, the
    // split is still listed on the lane but stays unregistered.
    if (auto *net = qobject_cast<Kavrel *>(lane->edge()->parent()))
        net->addItem(split, 0);
    return split;
}

// Plane y of a geographic point relative to the base (lateral offset from a
// west-east edge through the base).
double northOf(const QPointF &p)
{
    return geoToXY(p).y() - geoToXY(kBase).y();
}

} // namespace

// The tests build their own small networks, mostly one straight 100 m edge, so they share no state
// and can run in any order. A slot whose name ends in _data fills the rows for the slot of the
// same name without the ending.
class TestLegacyLanes : public QObject
{
    Q_OBJECT

private slots:
    void laneCentres();
    void closedSplitsEmptySkeleton();
    void widestCrossSectionSetsLines();
    void neighbours();
    void canMoveFromSplit_data();
    void canMoveFromSplit();
    void markers_data();
    void markers();
    void failingOverlayKeepsOutline();
    void addSplitReplacesEqualDistance();
    void splitAtDistance();
    void classChangesDeleteConnections();
    void setAllowedOnLane();
    void childrenOffTheListsGoWithLane_data();
    void childrenOffTheListsGoWithLane();
};

void TestLegacyLanes::laneCentres()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 3, 0);
    // The cross-section is the sum of widths and offsets: 3 + 0.5 + 3.5 + 0 + 3 + 1 = 11 m,
    // centred on the edge, so it starts 5.5 m to the right. An offset is a gap on the right of its
    // lane. Lane 0 is centred at 5.5 - 0.5 - 1.5 = 3.5, lane 1 at 2 - 1.75 = 0.25, lane 2 at -1.5
    // - 1 - 1.5 = -4.
    const double widths[3] = {3, 3.5, 3};
    const double offsets[3] = {0.5, 0, 1};
    for (int i = 0; i < 3; ++i) {
        edge->lane(i)->setWidth(widths[i]);
        edge->lane(i)->setOffset(offsets[i]);
    }
    const double p0 = northOf(edge->lane(0)->fullSkeleton().at(0));
    // The spacing is checked relative to the side on which lane 0 lies, so a mirrored layout fails
    // at the sign comparison below and not in the distances.
    const double sign = p0 > 0 ? 1 : -1;
    QVERIFY(std::fabs(std::fabs(p0) - 3.5) < 1e-3);
    QVERIFY(std::fabs(northOf(edge->lane(1)->fullSkeleton().at(0)) - sign * 0.25) < 1e-3);
    QVERIFY(std::fabs(northOf(edge->lane(2)->fullSkeleton().at(1)) + sign * 4.0) < 1e-3);
    // Forward lanes: the right one is on the right of the driving direction
    // (east), so south of the skeleton.
    QCOMPARE(sign, -1.0);
    QVERIFY(std::fabs(edge->lane(1)->fullLength() - 100) < 1e-3);
}

void TestLegacyLanes::closedSplitsEmptySkeleton()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 0);
    Lane *lane = edge->lane(0);
    // Split distances count back from the end of the lane. This one starts 40 m before the end and
    // covers the upstream 60 m, while split(0) covers the last 40 m.
    addSplitAt(lane, 40, 0);
    lane->split(0)->setAllowed(Split::VehicleClasses());
    QVERIFY(lane->skeleton().isEmpty());
    QCOMPARE(lane->length(), 0.0);
    QCOMPARE(lane->startDistance(), 0.0);
    QCOMPARE(lane->stopDistance(), 0.0);
    // The full skeleton and full length ignore closed sections; skeleton() and length() cover the
    // open part, which is empty here.
    QCOMPARE(lane->fullSkeleton().size(), 2);
    QVERIFY(std::fabs(lane->fullLength() - 100) < 1e-3);

    // One open split: the lane runs up to the closed section at its end.
    lane->split(1)->setAllowed(Split::VehicleClasses(kBus));
    QVERIFY(std::fabs(lane->length() - 60) < 1e-3);
    QVERIFY(std::fabs(lane->stopDistance() - 60) < 1e-3);
}

void TestLegacyLanes::widestCrossSectionSetsLines()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0, Node::Junction);
    Node *b = addNode(net, 100, 100, Node::DeadEnd);
    Edge *in = addEdge(net, a, j, 2, 0);
    Edge *out = addEdge(net, j, b, 1, 0);
    in->lane(0)->setWidth(3.5);
    in->lane(1)->setWidth(3.5);
    out->lane(0)->setWidth(3);
    // Setting a distance by hand fixes the line, so the update must leave it at 2 while the
    // automatic line of the lane beside it moves.
    in->lane(1)->stopline()->setDistance(2);

    // The automatic distance at the junction is the width of the widest edge there: 2 lanes of 3.5
    // m give 7, against 3 for the outgoing edge. Both edges get 7, so the incoming lane stops at
    // 100 - 7 = 93 and the outgoing one starts at 7.
    update(net);
    QCOMPARE(in->lane(0)->stopline()->distance(), 7.0);
    QVERIFY(in->lane(0)->stopline()->autoDistance());
    QCOMPARE(in->lane(1)->stopline()->distance(), 2.0);
    QCOMPARE(out->lane(0)->startline()->distance(), 7.0);
    // Lines at the dead ends keep their distances.
    QCOMPARE(in->lane(0)->startline()->distance(), 0.0);
    QCOMPARE(out->lane(0)->stopline()->distance(), 0.0);
    QVERIFY(std::fabs(in->lane(0)->stopDistance() - 93) < 1e-3);
    QVERIFY(std::fabs(out->lane(0)->startDistance() - 7) < 1e-3);
    QVERIFY(std::fabs(out->lane(0)->length() - 93) < 1e-3);
    QVERIFY(std::fabs(metres(in->lane(0)->stopline()->line().p1(),
                             in->lane(0)->stopline()->line().p2()) - 3.5) < 1e-3);
}

void TestLegacyLanes::neighbours()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 2, 2);
    Lane *low = edge->lane(0);
    Lane *high = edge->lane(1);
    low->setAllowed(Split::VehicleClasses(kBus | kPrivate));
    high->setAllowed(Split::VehicleClasses(kBus));
    // With false, a neighbour counts if it takes every class of the asking lane. The bus lane may
    // look right to the bus and private lane, but not the other way round, since private vehicles
    // are missing there. With true, the shared bus class is enough here.
    QCOMPARE(high->right(false), low);
    QCOMPARE(low->left(false), nullptr);
    QCOMPARE(low->left(true), high);
    QCOMPARE(low->right(true), nullptr);
    QVERIFY(low->isRightFrom(high));
    // Backward lanes: the last one is the rightmost.
    Lane *b0 = edge->lane(2);
    Lane *b1 = edge->lane(3);
    QCOMPARE(b1->left(true), b0);
    QCOMPARE(b0->right(true), b1);
    QCOMPARE(b0->left(true), nullptr);
    QVERIFY(b1->isRightFrom(b0));
    // A forward lane with an offset has no right neighbour.
    high->setOffset(1);
    QCOMPARE(high->right(true), nullptr);
    // The gap cuts the link from both sides: the lane on the right loses its left neighbour
    // although its own offset has not changed.
    QCOMPARE(low->left(true), nullptr);
}

void TestLegacyLanes::canMoveFromSplit_data()
{
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("other"); // -1: no split
    QTest::addColumn<bool>("expected");
    QTest::newRow("open from none") << kBus << -1 << false;
    QTest::newRow("open from closed") << kBus << 0 << false;
    QTest::newRow("no common class") << kBus << kPrivate << false;
    // An open split accepts vehicles from a split that shares at least one class with it; here
    // that is the bus bit. A missing or closed split shares none.
    QTest::newRow("common class") << (kBus | kPrivate) << kBus << true;
    // For a closed split the rule turns round: it goes together with a missing or another closed
    // split, and an open one is refused.
    QTest::newRow("closed from none") << 0 << -1 << true;
    QTest::newRow("closed from open") << 0 << kTram << false;
    QTest::newRow("closed from closed") << 0 << 0 << true;
}

void TestLegacyLanes::canMoveFromSplit()
{
    QFETCH(int, own);
    QFETCH(int, other);
    QFETCH(bool, expected);
    Split split(nullptr);
    split.setAllowed(Split::VehicleClasses(own));
    Split from(nullptr);
    // The -1 that stands for no split is no valid set of classes, so qMax turns it into the empty
    // set. In that row this object is not used, as nullptr is passed instead.
    from.setAllowed(Split::VehicleClasses(qMax(other, 0)));
    QCOMPARE(split.canMoveFromSplit(other < 0 ? nullptr : &from), expected);
}

// Marker rows: lanes of the edge, lane of the split under test, classes of
// its two sections (downstream first), classes of the other lane's two
// sections, the triangle expected (1 to 4).
void TestLegacyLanes::markers_data()
{
    QTest::addColumn<int>("lanes");
    QTest::addColumn<int>("laneIndex");
    QTest::addColumn<int>("downstream");
    QTest::addColumn<int>("upstream");
    QTest::addColumn<int>("otherDownstream");
    QTest::addColumn<int>("otherUpstream");
    QTest::addColumn<int>("expectedCase");
    // In each row the split's own sections are private downstream and bus upstream. They share no
    // class, so nothing can drive straight on within the lane and a marker is due. The classes of
    // the other lane then decide which triangle it is.
    QTest::newRow("left lane takes vehicles over") << 2 << 0 << kPrivate << kBus << kPrivate << kBus << 1;
    QTest::newRow("left lane blocked both ways") << 2 << 0 << kPrivate << kBus << kPrivate << kTram << 2;
    QTest::newRow("right lane feeds the section") << 2 << 1 << kPrivate << kBus << kPrivate << kPrivate << 3;
    // With one lane there is no other lane to set up, so the last two class columns are not used.
    QTest::newRow("no neighbours") << 1 << 0 << kPrivate << kBus << 0 << 0 << 4;
}

void TestLegacyLanes::markers()
{
    QFETCH(int, lanes);
    QFETCH(int, laneIndex);
    QFETCH(int, downstream);
    QFETCH(int, upstream);
    QFETCH(int, otherDownstream);
    QFETCH(int, otherUpstream);
    QFETCH(int, expectedCase);

    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, lanes, 0);
    Lane *lane = edge->lane(laneIndex);
    lane->split(0)->setAllowed(Split::VehicleClasses(downstream));
    Split *split = addSplitAt(lane, 20, upstream);
    if (lanes > 1) {
        // There are two lanes at most in the rows, so 1 - laneIndex gives the other one: 1 for 0
        // and 0 for 1.
        Lane *other = edge->lane(1 - laneIndex);
        other->split(0)->setAllowed(Split::VehicleClasses(otherDownstream));
        // The other lane changes its classes at 19.5 m and not at 20 m, so the neighbouring
        // sections have to be matched although their borders are half a metre apart.
        addSplitAt(other, 19.5, otherUpstream);
    }

    // The same sections without a marker, for the outline sizes.
    Kavrel plainNet;
    Node *pa = addNode(plainNet, 0, 0, Node::DeadEnd);
    Node *pb = addNode(plainNet, 100, 0, Node::DeadEnd);
    Edge *plainEdge = addEdge(plainNet, pa, pb, 1, 0);
    Lane *plainLane = plainEdge->lane(0);
    // Just the number of outline points is taken from this network. Its single lane may therefore
    // lie elsewhere across the road than the lane under test.
    Split *plainSplit = addSplitAt(plainLane, 20, kBus);

    Split *prev = lane->split(0);
    // The order of the splits runs against the traffic: previous() is the section nearer to the
    // end of the lane, next() the one further upstream.
    QCOMPARE(split->previous(), prev);
    QCOMPARE(prev->next(), split);
    // Triangle 4 is added to the outline of the upstream section, the other three to that of the
    // downstream section.
    const GeoShape &target = expectedCase == 4 ? split->shape() : prev->shape();
    const int plainSize = expectedCase == 4 ? plainSplit->shape().size()
                                            : plainLane->split(0)->shape().size();
    // The marker adds four points after the plain outline: three corners and the first corner
    // again, which closes the ring.
    QCOMPARE(target.size(), plainSize + 4);
    // The last point of the upstream skeleton is the middle of the border between the two
    // sections; the first corner is measured from there.
    const QPointF origin = split->skeleton().constLast();
    const QPointF first = target.at(plainSize);
    QCOMPARE(target.constLast(), first);
    const double w = lane->width();
    const double h = w / 2;
    // For cases 2 and 3 the first corner is half a lane width away. For 1 and 4 it is a full width
    // in one direction and half a width across it: a width of 3 gives 1.5 or hypot(3, 1.5) =
    // 3.354.
    const double expected = expectedCase == 2 || expectedCase == 3 ? h : std::hypot(w, h);
    QVERIFY2(std::fabs(metres(origin, first) - expected) < 1e-3,
             qPrintable(QString::number(metres(origin, first))));
    // The expected point borrows its lateral offset from the position itself, so this checks the
    // place along the road alone: 100 - 20 = 80.
    QVERIFY(std::fabs(metres(split->pos(), at(80, northOf(split->pos()))) ) < 1e-3);
}

void TestLegacyLanes::failingOverlayKeepsOutline()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 0);
    Lane *lane = edge->lane(0);
    // Private against bus leaves no common class, so a marker has to be drawn and the overlay is
    // reached at all.
    lane->split(0)->setAllowed(Split::VehicleClasses(kPrivate));
    Split *split = addSplitAt(lane, 20, kBus);
    update(net);
    const int before = lane->split(0)->shape().size();
    QVERIFY(before > 0);

    // A lane of a width that is not finite makes triangles the overlay
    // refuses; the pass goes on and the outline stays.
    lane->setFullSkeleton(GeoPolyline(QVector<QPointF>{at(0, 0), at(100, 0)}));
    lane->setWidth(std::numeric_limits<double>::infinity());
    // The log has to exist before shape() is called, since that call is made for its warning and
    // its result is dropped.
    MessageLog log;
    split->shape();
    QVERIFY2(!log.texts(QtWarningMsg).filter(QStringLiteral("marker not applied")).isEmpty(),
             qPrintable(log.texts(QtWarningMsg).join(QLatin1Char('\n'))));
    QVERIFY(split->skeleton().size() >= 2);
    QVERIFY(!split->property("pos").isNull());
}

void TestLegacyLanes::addSplitReplacesEqualDistance()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Lane *lane = addEdge(net, a, b, 1, 0)->lane(0);
    // The QPointer turns null when the split is deleted, which shows that the replaced split is
    // destroyed and not just taken off the list.
    QPointer<Split> old = addSplitAt(lane, 20, kBus);
    Split *far = addSplitAt(lane, 50, kBus);
    Split *replacement = addSplitAt(lane, 20, kTram);
    QVERIFY(old.isNull());
    QCOMPARE(lane->splits(), (QList<Split *>{lane->split(0), replacement, far}));
    QCOMPARE(lane->splitIndex(replacement), 1);

    // A listed split is not added again, even after its distance changed;
    // the next pass restores the order.
    far->setDistance(10);
    lane->addSplit(far);
    QCOMPARE(lane->splitCount(), 3);
    QCOMPARE(lane->split(2), far);
    // length() is called for its side effect: it brings the lane up to date and sorts the splits
    // by distance again. The distances are then 0, 10 and 20, so the moved split comes second and
    // the replacement last.
    lane->length();
    QCOMPARE(lane->split(1), far);
    QCOMPARE(lane->lastSplit(), replacement);
}

void TestLegacyLanes::splitAtDistance()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Lane *lane = addEdge(net, a, b, 1, 0)->lane(0);
    Split *first = lane->split(0);
    Split *second = addSplitAt(lane, 20, kBus);
    // The result is the split with the greatest distance not beyond the one asked for: 19.9 still
    // gives the split at 0, and 20 gives the one at 20. A negative distance falls back to the
    // first split, while NaN gives none.
    QCOMPARE(lane->splitAtDistance(-5), first);
    QCOMPARE(lane->splitAtDistance(0), first);
    QCOMPARE(lane->splitAtDistance(19.9), first);
    QCOMPARE(lane->splitAtDistance(20), second);
    QCOMPARE(lane->splitAtDistance(1000), second);
    QCOMPARE(lane->splitAtDistance(qQNaN()), nullptr);
    QCOMPARE(lane->split(5), nullptr);
    QCOMPARE(lane->split(-1), nullptr);
    delete second;
    delete first;
    QCOMPARE(lane->splitAtDistance(3), nullptr);
    QCOMPARE(lane->lastSplit(), nullptr);
    // A lane without splits still answers, with the default classes and a speed of 60.
    QCOMPARE(int(lane->allowed()), Split::defaultClasses);
    QCOMPARE(lane->maxSpeed(), 60.0);
    QVERIFY(!lane->hasStopline(nullptr));
}

void TestLegacyLanes::classChangesDeleteConnections()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0, Node::Junction);
    Node *b = addNode(net, 200, 0, Node::DeadEnd);
    Lane *in = addEdge(net, a, j, 1, 0)->lane(0);
    Lane *out = addEdge(net, j, b, 1, 0)->lane(0);
    j->makeConnections();
    QCOMPARE(in->stopline()->connectionCount(), 1);
    QPointer<Connection> first = in->stopline()->connection(0);
    QCOMPARE(first->endLane(), out);
    QCOMPARE(out->startline()->connections(), QList<Connection *>{first.data()});

    in->split(0)->setAllowed(Split::VehicleClasses());
    // Closing the section at the stop line deletes the connection at once, and the start line at
    // its other end must drop it as well.
    QVERIFY(first.isNull());
    QCOMPARE(out->startline()->connectionCount(), 0);

    in->split(0)->setAllowed(Split::VehicleClasses(kBus));
    j->makeConnections();
    QPointer<Connection> second = in->stopline()->connection(0);
    QVERIFY(second);
    // Closing a section that is not the last one keeps the start line.
    addSplitAt(out, 30, kBus);
    out->split(0)->setAllowed(Split::VehicleClasses());
    QVERIFY(second);
    // The last split has the greatest distance, so it is the section at the start line. Closing it
    // leaves the arriving connection nowhere to go.
    out->lastSplit()->setAllowed(Split::VehicleClasses());
    QVERIFY(second.isNull());
    QCOMPARE(in->stopline()->connectionCount(), 0);
}

void TestLegacyLanes::setAllowedOnLane()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Lane *lane = addEdge(net, a, b, 1, 0)->lane(0);
    addSplitAt(lane, 20, kTram);
    QSignalSpy allowed(lane, &Lane::allowedChanged);
    QSignalSpy disallowed(lane, &Lane::disallowedChanged);
    // Setting classes on the lane overwrites those of every split, the tram section included. The
    // signals carry the allowed set and its complement within vcAll.
    lane->setAllowed(Split::VehicleClasses(kBus | kPrivate));
    QCOMPARE(int(lane->split(1)->allowed()), kBus | kPrivate);
    QCOMPARE(allowed.at(0).at(0).value<Split::VehicleClasses>(),
             Split::VehicleClasses(kBus | kPrivate));
    QCOMPARE(int(disallowed.at(0).at(0).value<Split::VehicleClasses>()),
             Split::vcAll & ~(kBus | kPrivate));
    lane->setMaxSpeed(30);
    QCOMPARE(lane->split(1)->maxSpeed(), 30.0);
    QCOMPARE(lane->maxSpeed(), 30.0);
}

// Splits and lines that are children of a lane but not on its lists (a
// failed read leaves them, or they were taken off) go while the lane is
// whole: they call back into it when they go.
void TestLegacyLanes::childrenOffTheListsGoWithLane_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("split of a failed read") << 0;
    QTest::newRow("split taken off the list") << 1;
    QTest::newRow("line that is not the lane's") << 2;
}

void TestLegacyLanes::childrenOffTheListsGoWithLane()
{
    QFETCH(int, kind);
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 0);
    Lane *lane = edge->lane(0);
    QPointer<QObject> child;
    if (kind == 0) {
        // The third distance is no number, so load throws after that split was created as a child
        // of the lane but before it was listed: three children, two on the list.
        QXmlStreamReader reader(QStringLiteral("<Lane forward=\"true\"><Split dist=\"0\"/>"
                                               "<Split dist=\"20\"/><Split dist=\"x\"/></Lane>"));
        reader.readNextStartElement();
        bool failed = false;
        try {
            lane->load(reader, &net);
        } catch (const QString &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(lane->findChildren<Split *>().size(), 3);
        QCOMPARE(lane->splitCount(), 2);
        for (Split *split : lane->findChildren<Split *>()) {
            if (!lane->splits().contains(split))
                child = split;
        }
    } else if (kind == 1) {
        Split *split = addSplitAt(lane, 20, kBus);
        // removeSplit takes the split off the list without deleting it, and its QObject parent is
        // still the lane.
        lane->removeSplit(split);
        child = split;
    } else {
        // The lane becomes the parent of this line, but lane->stopline() still gives the lane's
        // own one.
        child = new Stopline(lane);
    }
    QVERIFY(child);
    // QObject deletes leftover children in its own destructor, when the Lane part is already gone.
    // A child that calls back into the lane therefore has to be deleted earlier, in the lane's
    // destructor.
    delete lane;
    QVERIFY(!child);
    QCOMPARE(edge->lanesCount(), 0);
}

KAV_TEST(TestLegacyLanes)
#include "tst_legacylanes.moc"
