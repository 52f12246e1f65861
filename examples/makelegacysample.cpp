// Writes the legacy sample document of the example host: a version 0.9
// network built through the legacy library's API and saved by it.
//
//   kavrela-make-legacy-sample <file>
//
// A controlled junction of four arms, each 120 m long to a dead end. The
// west-east arms carry two lanes each way, the inner eastbound one a tram
// lane that a split opens to buses 40 m before the junction; every arm has a
// sidewalk on its right. Crosswalks span the four arms between their
// sidewalks, and a walking area at each corner joins the crosswalk ends and
// the sidewalks there. Loop detectors on the north and south approaches
// form a detector group each. A bus route runs
// from west to east with a priority detector between two route detectors
// and a stop on the east arm. The controller's granule holds two signal
// groups. The document also carries a demand matrix between the four arms
// and a pedestrian matrix between two sidewalks.
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/granule.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/customobject.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

const QPointF base(30.5, 50.45);

QPointF at(double x, double y)
{
    return translatePoint(base, x, y);
}

Node *addNode(Kavrel &net, const char *name, double x, double y, Node::Type type)
{
    auto *node = new Node();
    node->setObjectName(QString::fromLatin1(name));
    node->setPos(at(x, y));
    node->setType(type);
    net.addItem(node, 0);
    return node;
}

// An edge with its lanes, the sidewalks outermost and 2 m wide.
Edge *addEdge(Kavrel &net, const char *name, Node *from, Node *to, int forward, int backward)
{
    auto *edge = new Edge(&net);
    edge->setObjectName(QString::fromLatin1(name));
    edge->setStart(from);
    edge->setEnd(to);
    net.addItem(edge, 0);
    edge->setforwardLanes(forward);
    edge->setBackwardLanes(backward);
    for (Lane *lane : edge->lanes())
        lane->setWidth(3.5);
    return edge;
}

void makeSidewalk(Lane *lane)
{
    lane->setWidth(2.0);
    lane->setAllowed(Split::vcPedestrian);
}

CustomObject *addCustom(QObject *parent, const char *name, const QString &text = QString())
{
    auto *obj = new CustomObject(parent);
    obj->setObjectName(QString::fromLatin1(name));
    if (!text.isEmpty())
        obj->setProperty("#text", text);
    return obj;
}

QString ids(const QList<NetObject *> &objects)
{
    QStringList list;
    for (NetObject *obj : objects)
        list << QString::number(obj->id());
    return list.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kavrela-make-legacy-sample <file>\n");
        return 2;
    }

    Kavrel net;
    net.setObjectName(QStringLiteral("Legacy junction"));
    Node *centre = addNode(net, "Centre", 0, 0, Node::Controlled);
    Node *north = addNode(net, "North end", 0, 120, Node::DeadEnd);
    Node *east = addNode(net, "East end", 120, 0, Node::DeadEnd);
    Node *south = addNode(net, "South end", 0, -120, Node::DeadEnd);
    Node *west = addNode(net, "West end", -120, 0, Node::DeadEnd);

    // Lanes forward first, each direction from the kerb outwards; the
    // sidewalks are the outermost lane of each direction.
    Edge *westArm = addEdge(net, "West arm", west, centre, 3, 2);
    Edge *eastArm = addEdge(net, "East arm", centre, east, 3, 2);
    Edge *northArm = addEdge(net, "North arm", north, centre, 2, 2);
    Edge *southArm = addEdge(net, "South arm", south, centre, 2, 2);
    for (Edge *edge : {westArm, eastArm, northArm, southArm}) {
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            if (lane == lanes.first() || lane == lanes.last())
                makeSidewalk(lane);
        }
    }
    // The inner eastbound lane is the tram's; buses may join it for the
    // last 40 m.
    Lane *tram = westArm->lane(1);
    tram->setAllowed(Split::vcTram);
    auto *busSplit = new Split(tram);
    busSplit->setDistance(80);
    busSplit->setAllowed(Split::vcTram | Split::vcBus);
    tram->addSplit(busSplit);
    net.addItem(busSplit, 0);
    Lane *eastTram = eastArm->lane(1);
    eastTram->setAllowed(Split::vcTram | Split::vcBus);
    centre->makeConnections();

    // Crosswalks over the north and south arms, 10 m from the junction's
    // centre (inside the junction, clear of the crosswalks over the other
    // arms), and a walking area at the north-west corner between the north
    // crossing and the west arm's sidewalk.
    auto crossing = [&](const char *name, Edge *edge) {
        auto *crosswalk = new CrossWalk();
        crosswalk->setObjectName(QString::fromLatin1(name));
        crosswalk->setJunction(centre);
        crosswalk->setLane1(edge->lanes().first());
        crosswalk->setLane2(edge->lanes().last());
        crosswalk->setOffset1(10);
        crosswalk->setOffset2(10);
        crosswalk->setWidth(4);
        net.addItem(crosswalk, 0);
        return crosswalk;
    };
    CrossWalk *northCrossing = crossing("North crossing", northArm);
    CrossWalk *southCrossing = crossing("South crossing", southArm);
    auto *corner = new WalkingArea();
    corner->setObjectName(QStringLiteral("North-west corner"));
    net.addItem(corner, 0);
    corner->addCrossWalk(northCrossing, northArm->lanes().first(), true);
    corner->addStopline(westArm->lanes().last()->startline());

    // Loop detectors on the north and south approaches, one group each.
    auto loop = [&](const char *name, Edge *edge) {
        auto *detector = new Detector(edge->lane(1));
        detector->setObjectName(QString::fromLatin1(name));
        detector->setDistance(90);
        detector->setTlId(1);
        net.addItem(detector, 0);
        auto *group = new DetectorGroup(edge);
        group->addDetector(detector);
        net.addItem(group, 0);
        return detector;
    };
    loop("North loop", northArm);
    loop("South loop", southArm);

    // The controller.
    auto *granule = new Granule(QList<Node *>{centre});
    granule->setObjectName(QStringLiteral("Centre controller"));
    granule->setTlId(1);
    net.addItem(granule, 0);
    auto *mainGroup = new SignalGroup(granule);
    mainGroup->setObjectName(QStringLiteral("K1"));
    mainGroup->setTlId(1);
    auto *pedestrians = new SignalGroup(granule);
    pedestrians->setObjectName(QStringLiteral("F1"));
    pedestrians->setTlId(2);
    for (Connection *connection : centre->connections())
        mainGroup->addConnection(connection);
    pedestrians->addCrossWalk(northCrossing);
    pedestrians->addCrossWalk(southCrossing);
    net.addItem(mainGroup, 0);
    net.addItem(pedestrians, 0);

    // The bus line with its stop and its priority detector.
    auto *route = new Route();
    route->setObjectName(QStringLiteral("Line 7"));
    route->addEdge(westArm, true);
    route->addEdge(eastArm, true);
    route->setAllowedVehicles(Split::vcBus);
    net.addItem(route, 0);
    auto *approach = new Detector(route);
    approach->setObjectName(QStringLiteral("Approach"));
    approach->setDistance(30);
    net.addItem(approach, 0);
    auto *exit = new Detector(route);
    exit->setObjectName(QStringLiteral("Exit"));
    exit->setDistance(150);
    net.addItem(exit, 0);
    auto *priority = new PriorityDetector(route);
    priority->setObjectName(QStringLiteral("Bus priority"));
    priority->setStart(approach);
    priority->setEnd(exit);
    priority->setTl(1);
    priority->setPhase(1);
    net.addItem(priority, 0);
    auto *stop = new PtStop(eastArm->lane(1));
    stop->setObjectName(QStringLiteral("Museum"));
    stop->setDistance(40);
    net.addItem(stop, 0);

    // The demand matrix between the arms, for the pairs cars can drive (the
    // junction makes no right turns, and the north arm's left turn leads
    // into the east arm's tram and bus lane), and the pedestrian matrix
    // between the north and south sidewalks.
    const QList<NetObject *> arms{westArm, eastArm, northArm, southArm};
    CustomObject *od = addCustom(&net, "ODMatrix");
    od->setProperty("matrix_name", QStringLiteral("Morning peak"));
    addCustom(od, "EdgeList", ids(arms));
    addCustom(od, "Content", QStringLiteral("0 300 80 0 280 0 0 50 0 0 0 40 70 0 30 0"));
    net.addItem(od, 0);
    const QList<NetObject *> walks{northArm->lanes().first(), southArm->lanes().first()};
    CustomObject *ped = addCustom(&net, "PedestrianMatrix");
    ped->setProperty("matrix_name", QStringLiteral("Crossings"));
    addCustom(ped, "LaneList", ids(walks));
    addCustom(ped, "Content", QStringLiteral("0 120 90 0"));
    net.addItem(ped, 0);

    // Crosswalks over the west and east arms, in the pedestrian signal
    // group, and the walking areas of the other three corners, so that
    // pedestrians reach every sidewalk from every other (made last, the
    // objects above keep their ids). Each crosswalk starts at its first
    // lane's sidewalk; the north-west corner also receives the west
    // crossing.
    CrossWalk *westCrossing = crossing("West crossing", westArm);
    CrossWalk *eastCrossing = crossing("East crossing", eastArm);
    pedestrians->addCrossWalk(westCrossing);
    pedestrians->addCrossWalk(eastCrossing);
    corner->addCrossWalk(westCrossing, westArm->lanes().last(), false);
    auto addCorner = [&](const char *name) {
        auto *area = new WalkingArea();
        area->setObjectName(QString::fromLatin1(name));
        net.addItem(area, 0);
        return area;
    };
    WalkingArea *northEast = addCorner("North-east corner");
    northEast->addCrossWalk(northCrossing, northArm->lanes().last(), false);
    northEast->addCrossWalk(eastCrossing, eastArm->lanes().last(), false);
    WalkingArea *southEast = addCorner("South-east corner");
    southEast->addCrossWalk(southCrossing, southArm->lanes().first(), true);
    southEast->addCrossWalk(eastCrossing, eastArm->lanes().first(), true);
    WalkingArea *southWest = addCorner("South-west corner");
    southWest->addCrossWalk(southCrossing, southArm->lanes().last(), false);
    southWest->addCrossWalk(westCrossing, westArm->lanes().first(), true);

    if (!net.save(QString::fromLocal8Bit(argv[1]), true, false)) {
        std::fprintf(stderr, "kavrela-make-legacy-sample: %s\n", qPrintable(net.errorString()));
        return 1;
    }
    return 0;
}
