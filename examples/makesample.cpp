// Writes the sample network document of the example host: a signalised
// junction of four arms built through the library's API and saved as a plain
// network document.
//
//   kavrela-make-sample <file>
//
// The junction lies at the origin of the local plane; each arm is a
// carriageway 150 m long to a dead end, with two lanes in each direction and
// a sidewalk on the right of each. Crosswalks span every arm at the junction
// from sidewalk to sidewalk, walking areas join them and the sidewalks at
// the four corners. One signal controller runs the junction with a group
// for the west-east approaches, one for the south-north approaches and one
// for each pair of crosswalks. Every approach lane of the vehicles carries a detector. A bus
// route runs from west to east past a bus stop on the east arm; a zone at the
// dead end of each arm feeds traffic into the arm and takes it out again.
#include "control/detector.h"
#include "control/granule.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "model/netobject.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointF>
#include <QStringList>
#include <QVariant>

#include <cstdio>

using namespace Kavrela;

namespace {

constexpr double armLength = 150;
constexpr double laneWidth = 3.5;
constexpr int lanesPerDirection = 2;
constexpr double sidewalkWidth = 2.5;

// The arms counter-clockwise from east.
enum Arm { East, North, West, South, ArmCount };

const char *const armNames[ArmCount] = {"east", "north", "west", "south"};
const QPointF armDirections[ArmCount] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// A one-way edge: the sidewalk as lane 0 on the right, then the lanes of
// the vehicles.
Edge *addEdge(Network *net, Node *from, Node *to)
{
    auto *edge = new Edge(net);
    edge->setStart(from);
    edge->setEnd(to);
    net->addItem(edge, 0);
    edge->setLanesCount(lanesPerDirection + 1);
    for (Lane *lane : edge->lanes())
        lane->setWidth(laneWidth);
    edge->lane(0)->setWidth(sidewalkWidth);
    edge->lane(0)->setAllowed(Lane::vcPedestrian);
    return edge;
}

void addStoplineConnections(SignalGroup *group, Edge *approach)
{
    for (Lane *lane : approach->lanes()) {
        for (Connection *connection : lane->stopline()->connections())
            group->addConnection(connection);
    }
}

// False with the reason in the network's errorString() when the ids cannot
// be renumbered.
bool buildSample(Network *net)
{
    net->setObjectName(QStringLiteral("fourarm"));
    net->setProjectionBasePoint(30.3158, 59.9391);

    auto *centre = new Node(QPointF(0, 0), net);
    centre->setType(Node::Controlled);
    net->addItem(centre, 0);

    Edge *in[ArmCount];
    Edge *out[ArmCount];
    for (int arm = 0; arm < ArmCount; ++arm) {
        auto *end = new Node(armDirections[arm] * armLength, net);
        end->setType(Node::DeadEnd);
        net->addItem(end, 0);
        auto *carriageway = new EdgeGroup(net);
        carriageway->setStart(centre);
        carriageway->setEnd(end);
        net->addItem(carriageway, 0);
        carriageway->setSplitLaneWidth(1);
        out[arm] = addEdge(net, centre, end);
        in[arm] = addEdge(net, end, centre);
        carriageway->addEdge(out[arm]);
        carriageway->addEdge(in[arm]);
        in[arm]->setObjectName(QStringLiteral("%1 in").arg(QLatin1String(armNames[arm])));
        out[arm]->setObjectName(QStringLiteral("%1 out").arg(QLatin1String(armNames[arm])));
    }
    centre->makeConnections();

    // A crosswalk over every arm 10 m out from the junction, from the
    // sidewalk of the incoming edge to that of the outgoing one; the corner
    // between an arm and the next one counter-clockwise joins the sidewalk
    // of the arm's incoming edge and that of the next arm's outgoing edge.
    CrossWalk *crosswalks[ArmCount];
    for (int arm = 0; arm < ArmCount; ++arm) {
        auto *crosswalk = new CrossWalk(net);
        crosswalk->setJunction(centre);
        crosswalk->setLane1(in[arm]->lane(0));
        crosswalk->setOffset1(10);
        crosswalk->setLane2(out[arm]->lane(0));
        crosswalk->setOffset2(10);
        net->addItem(crosswalk, 0);
        crosswalks[arm] = crosswalk;
    }
    // Push buttons at both ends of the crosswalk over the north arm.
    crosswalks[North]->setButton1(1);
    crosswalks[North]->setButton2(2);
    for (int arm = 0; arm < ArmCount; ++arm) {
        const int next = (arm + 1) % ArmCount;
        auto *corner = new WalkingArea(net);
        net->addItem(corner, 0);
        corner->addCrossWalk(crosswalks[arm], in[arm]->lane(0), true);
        corner->addCrossWalk(crosswalks[next], out[next]->lane(0), false);
        // The sidewalks reach the corner too: the end of the arm's incoming
        // sidewalk and the start of the next arm's outgoing one.
        corner->addStopline(in[arm]->lane(0)->stopline());
        corner->addStopline(out[next]->lane(0)->startline());
    }

    auto *controller = new Granule(QList<Node *>{centre}, net);
    controller->setObjectName(QStringLiteral("J1"));
    controller->setTlId(1);
    net->addItem(controller, 0);
    struct GroupContent
    {
        const char *name;
        QList<Arm> approaches;
        QList<Arm> crossedArms;
    };
    // Pedestrians crossing the north and south arms walk beside the
    // west-east traffic, those crossing the west and east arms beside the
    // south-north traffic.
    const QList<GroupContent> groups = {
        {"K1", {West, East}, {}},
        {"K2", {South, North}, {}},
        {"P1", {}, {North, South}},
        {"P2", {}, {West, East}},
    };
    int tlId = 0;
    for (const GroupContent &content : groups) {
        auto *group = new SignalGroup(controller);
        group->setObjectName(QLatin1String(content.name));
        group->setTlId(++tlId);
        for (Arm arm : content.approaches)
            addStoplineConnections(group, in[arm]);
        for (Arm arm : content.crossedArms)
            group->addCrossWalk(crosswalks[arm]);
        net->addItem(group, 0);
    }

    // A detector 30 m before the stop line of every approach lane of the
    // vehicles, numbered as the controller's inputs.
    int input = 0;
    for (Edge *approach : in) {
        for (Lane *lane : approach->lanes()) {
            if (lane->allowed() == Lane::vcPedestrian)
                continue;
            auto *detector = new Detector(lane);
            detector->setLength(5);
            detector->setDistance(-30);
            detector->setTlId(++input);
            net->addItem(detector, 0);
        }
    }

    auto *route = new Route(net);
    route->setObjectName(QStringLiteral("west-east"));
    net->addItem(route, 0);
    route->addControlEdge(in[West]);
    route->addControlEdge(out[East]);

    auto *stop = new PtStop(out[East]->lane(1));
    stop->setObjectName(QStringLiteral("East Gate"));
    stop->setDistance(80);
    stop->setLength(20);
    net->addItem(stop, 0);

    for (int arm = 0; arm < ArmCount; ++arm) {
        auto *zone = new Taz(net);
        zone->setObjectName(QStringLiteral("%1 end").arg(QLatin1String(armNames[arm])));
        zone->setPos(armDirections[arm] * armLength);
        net->addItem(zone, 0);
        zone->addEdge(in[arm], 10, true);
        zone->addEdge(out[arm], armLength - 10, false);
    }

    // Objects made here count down from -1 as in the editor; the sample
    // takes the positive ids a network database would give them.
    QMap<QString, QVariant> ids;
    for (NetObject *obj : net->findChildren<NetObject *>()) {
        if (obj->id() < 0)
            ids.insert(QString::number(obj->id()), -obj->id());
    }
    return net->updateIds(ids);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: kavrela-make-sample <file>\n");
        return 2;
    }
    Network net;
    if (!buildSample(&net) || !net.save(args.at(1), true, false)) {
        std::fprintf(stderr, "kavrela-make-sample: cannot write %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(net.errorString()));
        return 1;
    }
    return 0;
}
