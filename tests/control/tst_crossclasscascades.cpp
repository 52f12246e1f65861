// What goes with a destroyed edge or lane when road, control and demand
// objects all hang on it, and which objects report a change, once each,
// when a lane changes.
#include "testregistry.h"

#include "signalfixtures.h"

#include "control/compositedetector.h"
#include "control/odmatrix.h"
#include "control/route.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "model/networkremoval.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

namespace {

// Counts the changes the network hears of, per object.
class CountingNetwork : public Network
{
public:
    QHash<NetObject *, int> reports;

protected:
    void objectChanged(NetObject *obj, int) override { ++reports[obj]; }
};

// The signalled crossing with everything that can depend on its west arm:
// a section from the west arm's detector group to a group on the east exit,
// a crosswalk over the north arm in a signal group of its own with a walking
// area that joins it to the west arm's stop line, a route from the west arm
// to the east exit with a detector, a zone on the west arm and one on the
// east exit with a traffic state and an origin-destination matrix.
struct Crossing
{
    CountingNetwork net;
    SignalledJunction j;
    Edge *west = nullptr;
    Edge *east = nullptr;
    DetectorGroup *eastGroup = nullptr;
    CompositeDetector *section = nullptr;
    CrossWalk *walk = nullptr;
    SignalGroup *pedestrians = nullptr;
    WalkingArea *area = nullptr;
    Route *route = nullptr;
    Detector *routeDetector = nullptr;
    Taz *westZone = nullptr;
    Taz *eastZone = nullptr;
    TrafficState *state = nullptr;
    OdMatrix *matrix = nullptr;

    Crossing()
    {
        j = buildSignalledJunction(&net);
        west = j.in.value("west");
        east = j.out.value("east");

        eastGroup = new DetectorGroup(east);
        net.addItem(eastGroup, 0);
        eastGroup->addDetector(addDetector(&net, east->lane(0), 50));
        section = new CompositeDetector(&net);
        net.addItem(section, 0);
        section->setStart(j.westGroup);
        section->setEnd(eastGroup);

        walk = addCrossWalk(&net, j.centre, j.out.value("north")->lane(0), 8,
                            j.in.value("north")->lane(0), 8);
        pedestrians = new SignalGroup(j.granule);
        net.addItem(pedestrians, 0);
        pedestrians->addCrossWalk(walk);
        area = new WalkingArea(&net);
        net.addItem(area, 0);
        area->addCrossWalk(walk, walk->lane1(), true);
        area->addStopline(west->lane(0)->stopline());

        route = new Route(&net);
        net.addItem(route, 0);
        route->addControlEdge(west);
        route->addControlEdge(east);
        routeDetector = addDetector(&net, route, 20);

        westZone = new Taz(&net);
        net.addItem(westZone, 0);
        westZone->addEdge(west, 10, true);
        eastZone = new Taz(&net);
        net.addItem(eastZone, 0);
        eastZone->addEdge(east, 10, false);
        state = new TrafficState(&net);
        net.addItem(state, 0);
        state->setInputFlow(westZone, 600);
        state->setTurnPercentage(west, east, 80);
        matrix = new OdMatrix(&net);
        net.addItem(matrix, 0);
        matrix->setIntensity(westZone, eastZone, 120);
    }

    // Brings every derived value up to date.
    void refresh()
    {
        RoadTest::refreshAll(&net);
        for (NetObject *obj : net.findChildren<NetObject *>()) {
            obj->pos();
            obj->shape();
            obj->skeleton();
        }
        net.reports.clear();
    }
};

template <class T> QList<QPointer<T>> guarded(const QList<T *> &objects)
{
    QList<QPointer<T>> list;
    for (T *obj : objects)
        list.append(obj);
    return list;
}

} // namespace

class TestCrossClassCascades : public QObject
{
    Q_OBJECT
private slots:
    void destroyedEdgeTakesWhatHangsOnIt()
    {
        Crossing c;
        c.refresh();
        QVERIFY(c.section->isValid());
        const QList<Connection *> fromWest = c.west->lane(0)->stopline()->connections();
        QCOMPARE(fromWest.size(), 3);
        const QList<QPointer<NetObject>> doomed = {
            c.west,           c.west->lane(0), c.west->lane(0)->stopline(),
            c.j.westDetector, c.j.westGroup,   c.j.connectionDetector,
            c.section,        fromWest.at(0),  fromWest.at(1),
            fromWest.at(2)};
        const QList<QPointer<NetObject>> later = {c.westZone};
        const QList<QPointer<NetObject>> kept = {
            c.east,      c.eastGroup,     c.walk,        c.pedestrians, c.area,
            c.route,     c.routeDetector, c.state,       c.eastZone,    c.j.stop,
            c.j.granule, c.j.westEast,    c.j.southNorth};

        delete c.west;
        for (const QPointer<NetObject> &obj : doomed)
            QVERIFY(obj.isNull());
        for (const QPointer<NetObject> &obj : later + kept)
            QVERIFY(obj);
        QVERIFY(c.eastGroup->compositeDetectors().isEmpty());
        QVERIFY(c.j.westEast->connections().isEmpty());
        QVERIFY(!c.j.granule->edges().contains(c.west));
        QCOMPARE(c.area->items().size(), 1);
        QCOMPARE(c.area->items().first()->crosswalk(), c.walk);
        QCOMPARE(c.route->controlEdges(), QList<Edge *>{c.east});
        QVERIFY(c.state->turnsData().isEmpty());
        QVERIFY(c.westZone->edges().isEmpty());

        // The zone goes at the next turn of the event loop, and with it the
        // matrix that has no cell left and the zone's input flow.
        const QPointer<OdMatrix> matrix(c.matrix);
        for (int turn = 0; turn < 3; ++turn)
            flushDeferredDeletes();
        for (const QPointer<NetObject> &obj : later)
            QVERIFY(obj.isNull());
        QVERIFY(matrix.isNull());
        for (const QPointer<NetObject> &obj : kept)
            QVERIFY(obj);
        QVERIFY(c.state->tazList().isEmpty());

        // What is left reads back as it was written, but for the walking
        // area of one item, which an opened document goes without.
        const QByteArray document = saveNetwork(&c.net);
        Network copy;
        QVERIFY2(loadNetwork(&copy, document), qPrintable(copy.errorString()));
        QVERIFY(!copy.findObject(c.area->id()));
        delete c.area;
        KAV_COMPARE_DOCUMENTS(saveNetwork(&copy), saveNetwork(&c.net));
    }

    // Within a removal of many objects (the editor's deletion), what the
    // removal leaves without purpose (the granule without its junction, the
    // route and the zones without edges, then the matrix without cells) goes
    // at the removal's end, not at the next turn of the event loop; the
    // network reads as after the same deletion outside a removal once the
    // event loop has turned.
    void removalTakesWhatItLeftEmpty()
    {
        Crossing reference;
        reference.refresh();
        delete reference.j.centre;
        for (int turn = 0; turn < 3; ++turn)
            flushDeferredDeletes();
        const QByteArray expected = saveNetwork(&reference.net);

        Crossing c;
        c.refresh();
        const QList<QPointer<NetObject>> emptied = {c.j.granule, c.route, c.westZone,
                                                    c.eastZone, c.matrix};
        QList<NetObject *> going;
        for (NetObject *obj : c.net.findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly))
            going.append(obj);
        QVERIFY(Kavrela::beginRemoval(&c.net, going));
        // A second removal cannot begin while one lasts; the first goes on.
        QVERIFY(!Kavrela::beginRemoval(&c.net, going));
        delete c.j.centre;
        // Asked to go, still there while the removal lasts.
        QVERIFY(!emptied.first().isNull());
        Kavrela::endRemoval(&c.net);
        for (const QPointer<NetObject> &obj : emptied)
            QVERIFY(obj.isNull());
        KAV_COMPARE_DOCUMENTS(saveNetwork(&c.net), expected);
        for (int turn = 0; turn < 3; ++turn)
            flushDeferredDeletes();
        KAV_COMPARE_DOCUMENTS(saveNetwork(&c.net), expected);
    }

    void destroyedNodeAndClearedNetwork()
    {
        Crossing c;
        c.refresh();
        const QList<QPointer<NetObject>> all = guarded(c.net.findChildren<NetObject *>());
        delete c.j.centre;
        QVERIFY(c.net.findChildren<Edge *>().isEmpty());
        QVERIFY(c.net.findChildren<CompositeDetector *>().isEmpty());
        QVERIFY(c.net.findChildren<Detector *>().size() == 1); // on the route
        for (int turn = 0; turn < 3; ++turn)
            flushDeferredDeletes();
        // The granule lost its node, the route and the zones their edges.
        QVERIFY(c.net.findChildren<Granule *>().isEmpty());
        QVERIFY(c.net.findChildren<Route *>().isEmpty());
        QVERIFY(c.net.findChildren<Taz *>().isEmpty());
        QVERIFY(c.net.findChildren<OdMatrix *>().isEmpty());
        QVERIFY(c.net.findChildren<CrossWalk *>().isEmpty());
        QCOMPARE(c.area->items().size(), 0);
        c.net.clear();
        for (const QPointer<NetObject> &obj : all)
            QVERIFY(obj.isNull());
    }

    // A wider lane moves everything that is drawn along it or next to it:
    // each object reports once, when the lane's batch closes.
    void widerLaneReportsItsDependantsOnce()
    {
        Crossing c;
        c.refresh();
        Lane *lane = c.west->lane(0);
        lane->setWidth(4);
        QSet<NetObject *> expected = {lane,
                                      lane->stopline(),
                                      lane->startline(),
                                      c.j.westDetector,
                                      c.j.westGroup,
                                      c.section,
                                      c.west,
                                      c.area,
                                      c.route,
                                      c.routeDetector,
                                      c.j.connectionDetector};
        for (Connection *connection : lane->stopline()->connections())
            expected.insert(connection);
        for (NetObject *obj : expected)
            QVERIFY2(c.net.reports.contains(obj), obj->metaObject()->className());
        for (auto it = c.net.reports.cbegin(); it != c.net.reports.cend(); ++it)
            QVERIFY2(it.value() == 1, it.key()->metaObject()->className());
        // Not drawn along the lane.
        QVERIFY(!c.net.reports.contains(c.eastGroup));
        QVERIFY(!c.net.reports.contains(c.walk));
        QVERIFY(!c.net.reports.contains(c.j.stop));
    }

    // A crosswalk's lane moves the crosswalk, which moves its walking area;
    // a shorter exit lane moves its stop.
    void laneChangesReachCrosswalksAndStops()
    {
        Crossing c;
        c.refresh();
        c.walk->lane1()->setWidth(4);
        QCOMPARE(c.net.reports.value(c.walk), 1);
        QCOMPARE(c.net.reports.value(c.area), 1);
        c.refresh();
        c.east->lane(0)->setWidth(3);
        QCOMPARE(c.net.reports.value(c.j.stop), 1);
        QCOMPARE(c.net.reports.value(c.eastGroup), 1);
        QCOMPARE(c.net.reports.value(c.section), 1);
    }
};

KAV_TEST(TestCrossClassCascades)
#include "tst_crossclasscascades.moc"
