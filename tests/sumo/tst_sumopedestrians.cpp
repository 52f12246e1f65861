// Crossings and walking areas of the SUMO model, and the places of
// detectors and composite detectors on SUMO lanes.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include "sumo/sumocomposite_p.h"

#include <QtTest>

#include <memory>

using namespace SumoFixture;
using SumoTest::Element;

namespace {

const int pedestrians = 0x100000;

void ignoreSkippedArea(WalkingArea *area)
{
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Invalid WalkingArea %1: items count < 2").arg(area->id())));
}

// The model's single link from the lane of the edge named from into a lane
// of the edge named to; null unless there is exactly one.
SUMOConnection *linkBetween(const SUMONetPrivate &model, const QString &from, const QString &to)
{
    const QList<SUMOConnection *> links = linksBetween(model, from, to);
    return links.size() == 1 ? links.first() : nullptr;
}

// What each SUMO detector writes, by id.
QHash<QString, Element> detectorsById(const SUMONetPrivate &model)
{
    QHash<QString, Element> map;
    for (SUMODetector *detector : model.detectors) {
        const Element e = SumoTest::writtenOne([&](QXmlStreamWriter &w) { detector->save(w); });
        map.insert(e.value("id"), e);
    }
    return map;
}

// A composite detector: its two detector groups and the edges between them.
struct Section
{
    DetectorGroup *m_start = nullptr;
    DetectorGroup *m_end = nullptr;
    QList<Edge *> m_edges;
    int m_id = 77;

    DetectorGroup *start() const { return m_start; }
    DetectorGroup *end() const { return m_end; }
    const QList<Edge *> &edges() const { return m_edges; }
    int id() const { return m_id; }
};

DetectorGroup *addGroup(Network *net, Edge *edge, const QList<Detector *> &detectors)
{
    auto *group = new DetectorGroup(edge);
    for (Detector *detector : detectors)
        group->addDetector(detector);
    net->addItem(group, 0);
    return group;
}

// A road of junctions in a row from (0, 0) eastwards, dead ends at both
// ends, with edges of lanes lanes 100 m long.
struct Row
{
    QList<Node *> nodes;
    QList<Edge *> edges;
};

Row buildRow(Network *net, int edges, int lanes)
{
    Row row;
    for (int i = 0; i <= edges; ++i) {
        const bool end = i == 0 || i == edges;
        row.nodes << addNode(net, QPointF(100 * i, 0), end ? Node::DeadEnd : Node::Junction);
    }
    for (int i = 0; i < edges; ++i)
        row.edges << addRoad(net, row.nodes.at(i), row.nodes.at(i + 1), lanes);
    return row;
}

std::unique_ptr<SUMODetector> laneAreaOf(const Section &section, const SUMONetPrivate &model)
{
    return std::unique_ptr<SUMODetector>(makeLaneAreaDetector(&section, model.stoplineLanes));
}

Element written(const std::unique_ptr<SUMODetector> &detector)
{
    return SumoTest::writtenOne([&](QXmlStreamWriter &w) { detector->save(w); });
}

} // namespace

class TestSUMOPedestrians : public QObject
{
    Q_OBJECT
private slots:
    void crossings()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        const QString c = idOf(f.centre);
        SUMOJunction *junction = model.findJunction(c);

        struct Expected
        {
            CrossWalk *crosswalk;
            QString id;
            QString arm;
        };
        for (const Expected &x : {Expected{f.northCrosswalk, ":" + c + "_c0", "north"},
                                  Expected{f.southCrosswalk, ":" + c + "_c1", "south"}}) {
            SUMOEdge *crossing = model.crossingMap.value(x.crosswalk);
            QVERIFY(crossing);
            QCOMPARE(crossing->id(), x.id);
            QVERIFY(crossing->isCrossing());
            QCOMPARE(crossing->function(), QStringLiteral("crossing"));
            QCOMPARE(crossing->from(), c);
            QCOMPARE(crossing->junction(), junction);
            QCOMPARE(crossing->crossingEdges(),
                     idOf(f.in.value(x.arm)) + ' ' + idOf(f.out.value(x.arm)));
            const QSharedPointer<SUMOLane> lane = crossing->firstLane();
            QCOMPARE(lane->shape(), x.crosswalk->skeleton());
            QCOMPARE(lane->width(), x.crosswalk->width());
            // The walking speed (m/s) is written as it is: lanes keep km/h.
            QCOMPARE(lane->maxSpeed(), x.crosswalk->maxSpeed() * 3.6);
            const QString written = SumoTest::writtenOne([&](QXmlStreamWriter &w) { lane->save(w); })
                                        .value(QStringLiteral("speed"));
            QCOMPARE(written, QStringLiteral("1.3"));
            QCOMPARE(lane->allowed(), pedestrians);
        }
        QCOMPARE(edgesWithFunction(model, "crossing"),
                 QList<SUMOEdge *>({model.crossingMap.value(f.northCrosswalk),
                                    model.crossingMap.value(f.southCrosswalk)}));
        // The crossings come last in the junction's link order, each entered
        // from its walking area.
        const QStringList intLanes = junctionElement(junction).value("intLanes").split(' ');
        QCOMPARE(intLanes.mid(intLanes.size() - 2),
                 QStringList({":" + c + "_c0_0", ":" + c + "_c1_0"}));
    }

    // Crossings and walking areas are numbered over the whole network, in
    // the order of the junctions.
    void numbersRunOverTheNetwork()
    {
        Network net;
        const RoadTest::Grid grid = RoadTest::buildGrid(&net, 2);
        Node *first = grid.node(0, 0);
        Node *last = grid.node(1, 1);
        Node *firstNeighbour = grid.node(1, 0);
        Node *lastNeighbour = grid.node(0, 1);
        CrossWalk *atLast = addCrossWalk(&net, last, grid.edge(lastNeighbour, last)->lane(0), 3,
                                         grid.edge(last, lastNeighbour)->lane(0), 3);
        CrossWalk *atFirst = addCrossWalk(&net, first, grid.edge(firstNeighbour, first)->lane(0), 3,
                                          grid.edge(first, firstNeighbour)->lane(0), 3);
        SUMONetPrivate model(&net);
        QCOMPARE(model.crossingMap.value(atFirst)->id(), ":" + idOf(first) + "_c0");
        QCOMPARE(model.crossingMap.value(atLast)->id(), ":" + idOf(last) + "_c1");
        QCOMPARE(idsOf(edgesWithFunction(model, "walkingarea")),
                 QStringList({":" + idOf(first) + "_w0", ":" + idOf(last) + "_w1"}));
    }

    void crosswalkWithoutSumoLanes()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        // A crosswalk of the junction over a road between two dead ends:
        // its lanes have no lines in any junction.
        Edge *elsewhere = addRoad(&net, addNode(&net, QPointF(-50, 50), Node::DeadEnd),
                                  addNode(&net, QPointF(50, 50), Node::DeadEnd));
        addCrossWalk(&net, t.centre, elsewhere->lane(0), 10, elsewhere->lane(0), 10);
        SUMONetPrivate model(&net);
        QVERIFY(model.crossingMap.isEmpty());
        QVERIFY(edgesWithFunction(model, "crossing").isEmpty());
        QVERIFY(edgesWithFunction(model, "walkingarea").isEmpty());
    }

    void walkingAreas()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        const QString c = idOf(f.centre);
        SUMOJunction *junction = model.findJunction(c);
        SUMOEdge *north = model.crossingMap.value(f.northCrosswalk);
        SUMOEdge *south = model.crossingMap.value(f.southCrosswalk);

        const QList<SUMOEdge *> areas = edgesWithFunction(model, "walkingarea");
        QCOMPARE(idsOf(areas), QStringList({":" + c + "_w0", ":" + c + "_w1", ":" + c + "_w2"}));
        QCOMPARE(model.walkingAreaMap.value(f.northWest), areas.at(0));
        QCOMPARE(model.walkingAreaMap.value(f.northEast), areas.at(1));
        QVERIFY(!model.walkingAreaMap.contains(f.single));
        QCOMPARE(model.walkingAreaMap.size(), 2);
        for (SUMOEdge *area : areas) {
            QVERIFY(area->isWalkingArea());
            QCOMPARE(area->firstLane()->allowed(), pedestrians);
            QCOMPARE(area->firstLane()->width(), 6.0);
        }
        QCOMPARE(areas.at(0)->firstLane()->shape(), GeoPolyline(f.northWest->shape()));
        // The south crosswalk, entered by no walking area, gets one along
        // itself.
        QCOMPARE(areas.at(2)->firstLane()->shape(), f.southCrosswalk->skeleton());

        // Into a crossing at its first end through the junction, out of it
        // into the area at its other end.
        SUMOConnection *intoNorth = linkBetween(model, areas.at(0)->id(), north->id());
        QVERIFY(intoNorth);
        QCOMPARE(intoNorth->netConnectionId(), f.northCrosswalk->id());
        QCOMPARE(intoNorth->tl(), c);
        QCOMPARE(junction->connection(intoNorth->tlIndex()), intoNorth);
        SUMOConnection *outOfNorth = linkBetween(model, north->id(), areas.at(1)->id());
        QVERIFY(outOfNorth);
        QVERIFY(!linkElement(outOfNorth).has("linkIndex"));
        QCOMPARE(outOfNorth->netConnectionId(), 0);
        SUMOConnection *intoSouth = linkBetween(model, areas.at(2)->id(), south->id());
        QVERIFY(intoSouth);
        QCOMPARE(intoSouth->netConnectionId(), f.southCrosswalk->id());
        QVERIFY(linkBetween(model, south->id(), areas.at(2)->id()));
        QVERIFY(!linkBetween(model, north->id(), areas.at(0)->id()));
        // Stop lines lead into an area, start lines out of it.
        QVERIFY(linkBetween(model, idOf(f.in.value("east")), areas.at(1)->id()));
        QVERIFY(linkBetween(model, areas.at(0)->id(), idOf(f.out.value("west"))));
        for (SUMOConnection *link : {intoNorth, outOfNorth, intoSouth}) {
            QCOMPARE(link->dir(), QStringLiteral("s"));
            QCOMPARE(stateOf(link), QStringLiteral("M"));
            QVERIFY(model.internalConnections.contains(link));
        }
        // The junction's incoming lanes end with the areas its crossings are
        // entered from.
        const QStringList incLanes = junctionElement(junction).value("incLanes").split(' ');
        QCOMPARE(incLanes.mid(incLanes.size() - 2),
                 QStringList({areas.at(0)->firstLane()->id(), areas.at(2)->firstLane()->id()}));
    }

    // A crosswalk whose area holds only its second end still gets one of
    // its own at its first end.
    void crosswalkEnteredOnlyAtItsSecondEnd()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        auto *area = new WalkingArea(&net);
        area->addCrossWalk(f.southCrosswalk, f.out.value("south")->lane(0), false);
        area->addStopline(f.in.value("south")->lane(0)->stopline());
        net.addItem(area, 0);
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        const QString c = idOf(f.centre);
        SUMOEdge *south = model.crossingMap.value(f.southCrosswalk);
        const QList<SUMOEdge *> areas = edgesWithFunction(model, "walkingarea");
        QCOMPARE(idsOf(areas),
                 QStringList({":" + c + "_w0", ":" + c + "_w1", ":" + c + "_w2", ":" + c + "_w3"}));
        QCOMPARE(model.walkingAreaMap.value(area), areas.at(2));
        QVERIFY(linkBetween(model, south->id(), areas.at(2)->id()));
        QVERIFY(!linkBetween(model, areas.at(2)->id(), south->id()));
        QCOMPARE(areas.at(3)->firstLane()->shape(), f.southCrosswalk->skeleton());
        QVERIFY(linkBetween(model, areas.at(3)->id(), south->id()));
    }

    // A crosswalk whose area holds only its first end gets an area of its
    // own that receives it at its far end, after every other area: SUMO
    // cannot load a crossing that leads nowhere. Only the link out of the
    // crossing is added; the junction's links stay as they were.
    void crosswalkEnteredOnlyAtItsFirstEnd()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        auto *area = new WalkingArea(&net);
        area->addCrossWalk(f.southCrosswalk, f.in.value("south")->lane(0), true);
        area->addStopline(f.out.value("south")->lane(0)->startline());
        net.addItem(area, 0);
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        const QString c = idOf(f.centre);
        SUMOEdge *south = model.crossingMap.value(f.southCrosswalk);
        SUMOEdge *north = model.crossingMap.value(f.northCrosswalk);
        const QList<SUMOEdge *> areas = edgesWithFunction(model, "walkingarea");
        QCOMPARE(idsOf(areas), QStringList({":" + c + "_w0", ":" + c + "_w1", ":" + c + "_w2",
                                            ":" + c + "_w3"}));
        QCOMPARE(model.walkingAreaMap.value(area), areas.at(2));
        QVERIFY(linkBetween(model, areas.at(2)->id(), south->id()));
        QVERIFY(!linkBetween(model, south->id(), areas.at(2)->id()));
        QCOMPARE(areas.at(3)->firstLane()->shape(), f.southCrosswalk->skeleton());
        SUMOConnection *out = linkBetween(model, south->id(), areas.at(3)->id());
        QVERIFY(out);
        QVERIFY(model.internalConnections.contains(out));
        QCOMPARE(out->netConnectionId(), 0);
        QVERIFY(!linkBetween(model, areas.at(3)->id(), south->id()));
        // Every crossing is entered and left.
        for (SUMOEdge *crossing : {north, south}) {
            bool entered = false;
            bool left = false;
            for (SUMOConnection *link : allLinks(model)) {
                entered = entered || link->to() == crossing->firstLane();
                left = left || link->from() == crossing->firstLane();
            }
            QVERIFY2(entered && left, qPrintable(crossing->id()));
        }
    }

    // Two areas enter the north crossing at its first end: the junction
    // keeps the later link in its order; the earlier one is listed nowhere
    // but still belongs to the model.
    void crosswalkEnteredTwiceAtItsFirstEnd()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        auto *area = new WalkingArea(&net);
        area->addCrossWalk(f.northCrosswalk, f.in.value("north")->lane(0), true);
        area->addStopline(f.in.value("north")->lane(0)->stopline());
        net.addItem(area, 0);
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        SUMOEdge *north = model.crossingMap.value(f.northCrosswalk);
        SUMOEdge *second = model.walkingAreaMap.value(area);
        QVERIFY(second);
        QCOMPARE(linksBetween(model, second->id(), north->id()).size(), 1);
        QVERIFY(linksBetween(model, model.walkingAreaMap.value(f.northWest)->id(), north->id())
                    .isEmpty());
        QCOMPARE(model.unlistedConnections.size(), 1);
        QCOMPARE(model.unlistedConnections.first()->from(),
                 model.walkingAreaMap.value(f.northWest)->firstLane());
        // No link is listed twice.
        const QList<SUMOConnection *> links = allLinks(model) + model.unlistedConnections;
        QCOMPARE(QSet<SUMOConnection *>(links.begin(), links.end()).size(), links.size());
    }

    void detectors()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        Edge *westIn = f.in.value("west");
        auto *onNode = new Detector(f.centre);
        net.addItem(onNode, 0);
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);

        const QHash<QString, Element> placed = detectorsById(model);
        QCOMPARE(placed.value(idOf(f.westCar)).value("lane"), idOf(westIn) + "_0");
        QCOMPARE(placed.value(idOf(f.westCar)).value("pos"), QStringLiteral("50.0"));
        QCOMPARE(placed.value(idOf(f.westTram)).value("lane"), idOf(westIn) + "_1");
        QCOMPARE(placed.value(idOf(f.westTram)).value("pos"), QStringLiteral("50.0"));
        QCOMPARE(placed.value(idOf(f.southLoop)).value("lane"), idOf(f.in.value("south")) + "_0");
        QCOMPARE(placed.value(idOf(f.southLoop)).value("pos"), QStringLiteral("60.0"));
        // On a part of the split left turn, where it projects nearest the
        // part's start.
        Connection *left = connectionBetween(westIn, f.out.value("north"));
        const QList<QSharedPointer<SUMOLane>> leftLanes = model.connectionLanes.values(left);
        QCOMPARE(leftLanes.size(), 2);
        double best = 1e9;
        QSharedPointer<SUMOLane> bestLane;
        for (const QSharedPointer<SUMOLane> &lane : leftLanes) {
            double d = 0;
            bool onSegment = false;
            lane->shape().pointOn(f.onLeftTurn->pos(), &d, true, nullptr, &onSegment);
            if (onSegment && d < best) {
                best = d;
                bestLane = lane;
            }
        }
        QVERIFY(bestLane);
        QCOMPARE(placed.value(idOf(f.onLeftTurn)).value("lane"), bestLane->id());
        QCOMPARE(placed.value(idOf(f.onLeftTurn)).value("pos"), QString::number(best, 'f', 1));
        // Detectors on routes or other objects get no place.
        QVERIFY(!placed.contains(idOf(f.onRoute)));
        QVERIFY(!placed.contains(idOf(onNode)));
        // Five loops and the composite detector's lane-area detector.
        QCOMPARE(model.detectors.size(), 6);
        for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
            if (it.key() == idOf(f.composite))
                QCOMPARE(it.value().name, QStringLiteral("laneAreaDetector"));
            else
                QCOMPARE(it.value().name, QStringLiteral("inductionLoop"));
        }
        QVERIFY(placed.contains(idOf(f.composite)));

        // A detector beyond the split lies on the second part.
        const double firstPart = leftLanes.last()->shape().length();
        Detector *later = addDetector(&net, left, firstPart + 1.5, 1);
        ignoreSkippedArea(f.single);
        SUMONetPrivate again(&net);
        const Element e = detectorsById(again).value(idOf(later));
        QCOMPARE(e.value("lane"), again.connectionLanes.values(left).first()->id());
        QCOMPARE(e.value("pos"), QStringLiteral("1.5"));
    }

    // On a bend, a detector on lane 2 is placed on lane 2 where its position
    // lies along lane 0.
    void detectorMeasuredAlongLaneZero()
    {
        Network net;
        Edge *edge = addRoad(&net, addNode(&net, QPointF(0, 0), Node::DeadEnd),
                             addNode(&net, QPointF(100, 50), Node::DeadEnd), 3);
        QVERIFY(edge->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {50, 0}, {100, 50}})));
        Detector *detector = addDetector(&net, edge->lane(2), 70);
        SUMONetPrivate model(&net);
        QCOMPARE(model.detectors.size(), 1);
        const Element e =
            SumoTest::writtenOne([&](QXmlStreamWriter &w) { model.detectors.first()->save(w); });
        QCOMPARE(e.value("lane"), idOf(edge) + "_2");
        double alongLaneZero = 0;
        edge->lane(0)->skeleton().pointOn(detector->pos(), &alongLaneZero);
        QVERIFY(alongLaneZero > 71);
        QCOMPARE(e.value("pos"), QString::number(alongLaneZero, 'f', 1));
    }

    void laneAreaOverOneEdge()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        Edge *westIn = f.in.value("west");
        Section section;
        // The tram lane's detector comes second: the groups keep lane order.
        section.m_start =
            addGroup(&net, westIn, {f.westTram, addDetector(&net, westIn->lane(0), 20)});
        section.m_end = addGroup(&net, westIn, {addDetector(&net, westIn->lane(0), 80)});
        section.m_edges = {westIn};
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        const std::unique_ptr<SUMODetector> detector = laneAreaOf(section, model);
        QVERIFY(detector);
        const Element e = written(detector);
        QCOMPARE(e.name, QStringLiteral("laneAreaDetector"));
        QCOMPARE(e.value("id"), QStringLiteral("77"));
        QCOMPARE(e.value("lanes"), idOf(westIn) + "_0");
        // From the middle of the start group to the end group.
        QCOMPARE(e.value("pos"), QStringLiteral("35.0"));
        QCOMPARE(e.value("endPos"), QStringLiteral("80.0"));
    }

    void laneAreaThroughTheJunction()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        Edge *westIn = f.in.value("west");
        Edge *eastOut = f.out.value("east");
        ignoreSkippedArea(f.single);
        SUMONetPrivate model(&net);
        Section section{f.westGroup, f.eastGroup, {westIn, eastOut}};
        const std::unique_ptr<SUMODetector> detector = laneAreaOf(section, model);
        QVERIFY(detector);
        const Element e = written(detector);
        QCOMPARE(e.value("lanes"), idOf(westIn) + "_0 " + idOf(eastOut) + "_0");
        QCOMPARE(e.value("pos"), QStringLiteral("50.0"));
        QCOMPARE(e.value("endPos"), QStringLiteral("40.0"));

        // The tram's lane leads to no detector of the end group.
        Section tram{addGroup(&net, westIn, {f.westTram}), f.eastGroup, {westIn, eastOut}};
        QVERIFY(!laneAreaOf(tram, model));
        // Both groups are needed.
        QVERIFY(!laneAreaOf(Section{f.westGroup, nullptr, {westIn}}, model));
        QVERIFY(!laneAreaOf(Section{nullptr, f.eastGroup, {westIn}}, model));
        QVERIFY(!makeLaneAreaDetector(static_cast<Section *>(nullptr), model.stoplineLanes));
    }

    // Over three edges the lanes follow the connections that lead on to the
    // end group, the first one first.
    void laneAreaFindsTheWayOn()
    {
        Network net;
        const Row row = buildRow(&net, 3, 2);
        auto lane = [&](int edge, int index) { return row.edges.at(edge)->lane(index); };
        addConnection(&net, lane(0, 0), lane(1, 0));
        addConnection(&net, lane(0, 0), lane(1, 1));
        addConnection(&net, lane(0, 1), lane(1, 1));
        addConnection(&net, lane(1, 0), lane(2, 0));
        addConnection(&net, lane(1, 1), lane(2, 1));
        Section section{addGroup(&net, row.edges.at(0), {addDetector(&net, lane(0, 0), 30)}),
                        addGroup(&net, row.edges.at(2), {addDetector(&net, lane(2, 1), 60)}),
                        row.edges};
        SUMONetPrivate model(&net);
        const std::unique_ptr<SUMODetector> detector = laneAreaOf(section, model);
        QVERIFY(detector);
        QCOMPARE(written(detector).value("lanes"),
                 QStringList({idOf(row.edges.at(0)) + "_0", idOf(row.edges.at(1)) + "_1",
                              idOf(row.edges.at(2)) + "_1"})
                     .join(' '));
    }

    // A long section whose end no lane reaches is given up at once, not
    // after trying every combination of lanes.
    void laneAreaWithoutWayGivesNothing()
    {
        Network net;
        const int edges = 24;
        const Row row = buildRow(&net, edges, 3);
        for (int e = 0; e + 1 < edges; ++e) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    // Lane 0 of the last edge cannot be reached.
                    if (e + 2 < edges || j > 0)
                        addConnection(&net, row.edges.at(e)->lane(i), row.edges.at(e + 1)->lane(j));
                }
            }
        }
        Section section{
            addGroup(&net, row.edges.first(), {addDetector(&net, row.edges.first()->lane(0), 30)}),
            addGroup(&net, row.edges.last(), {addDetector(&net, row.edges.last()->lane(0), 60)}),
            row.edges};
        SUMONetPrivate model(&net);
        // Trying every combination would run for days: the test's watchdog
        // ends such a run.
        QVERIFY(!laneAreaOf(section, model));
    }
};

KAV_TEST(TestSUMOPedestrians)
#include "tst_sumopedestrians.moc"
