// A signalled junction built through the API, and helpers shared by the
// tests of traffic control and detection.
#pragma once

#include "../road/roadfixtures.h"
#include "writtendocuments.h"

#include "control/conflictmatrix.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "control/ptstop.h"
#include "control/signalgroup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSignalSpy>

namespace ControlTest {

using namespace Kavrela;
// The road helpers, but this file's own document reader and writer.
using RoadTest::addConnection;
using RoadTest::addCrossWalk;
using RoadTest::addEdge;
using RoadTest::addNode;
using RoadTest::buildGrid;
using RoadTest::elementText;
using RoadTest::positionPrefix;
using RoadTest::reloadElement;
using RoadTest::startAtFirstChild;
using RoadTest::Grid;

// Runs the deletions that deleteLater scheduled.
inline void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The connection at node from edge in to edge out (first lanes), or null.
inline Connection *connectionBetween(Edge *in, Edge *out)
{
    for (Connection *connection : in->lane(0)->stopline()->connections()) {
        if (connection->endLane() && connection->endLane()->edge() == out)
            return connection;
    }
    return nullptr;
}

// A detector registered with the network on a carrier.
inline Detector *addDetector(Network *net, NetObject *carrier, double distance, double length = 5)
{
    auto *detector = new Detector(carrier);
    detector->setLength(length);
    detector->setDistance(distance);
    net->addItem(detector, 0);
    return detector;
}

// A straight two-lane edge from (0, 0) to (length, 0) between junctions.
inline Edge *straightEdge(Network *net, double length, int lanes = 2,
                          Node::Type startType = Node::Junction,
                          Node::Type endType = Node::Junction)
{
    return addEdge(net, addNode(net, QPointF(0, 0), startType),
                   addNode(net, QPointF(length, 0), endType), lanes);
}

// A signalled crossing: a controlled node at (0, 0) with four arms of 100 m
// to dead ends, one lane each way (kept right by the lanes offset), lane
// connections from every incoming to every outgoing arm but the turn back,
// and a granule over the crossing with two signal groups (west-east and
// south-north through movements), detectors on the lanes into the crossing
// and on one connection, a detector group over the west arm, an emergency
// detector at the crossing and a stop on the east arm.
struct SignalledJunction
{
    Node *centre = nullptr;
    QHash<QString, Node *> arms;
    QHash<QString, Edge *> in;
    QHash<QString, Edge *> out;
    Granule *granule = nullptr;
    SignalGroup *westEast = nullptr;
    SignalGroup *southNorth = nullptr;
    Detector *westDetector = nullptr;
    Detector *southDetector = nullptr;
    Detector *connectionDetector = nullptr;
    DetectorGroup *westGroup = nullptr;
    EmergencyDetector *emergency = nullptr;
    PtStop *stop = nullptr;
};

inline SignalledJunction buildCrossing(Network *net)
{
    SignalledJunction j;
    j.centre = addNode(net, QPointF(0, 0), Node::Controlled);
    const QList<QPair<QString, QPointF>> arms = {{QStringLiteral("west"), QPointF(-100, 0)},
                                                 {QStringLiteral("east"), QPointF(100, 0)},
                                                 {QStringLiteral("south"), QPointF(0, -100)},
                                                 {QStringLiteral("north"), QPointF(0, 100)}};
    for (const auto &arm : arms) {
        Node *node = addNode(net, arm.second, Node::DeadEnd);
        j.arms.insert(arm.first, node);
        Edge *in = addEdge(net, node, j.centre, 1, 3.5);
        in->setLanesOffset(1.75);
        j.in.insert(arm.first, in);
        Edge *out = addEdge(net, j.centre, node, 1, 3.5);
        out->setLanesOffset(1.75);
        j.out.insert(arm.first, out);
    }
    for (const auto &from : arms) {
        for (const auto &to : arms) {
            if (from.first != to.first)
                addConnection(net, j.in.value(from.first)->lane(0), j.out.value(to.first)->lane(0));
        }
    }
    return j;
}

inline SignalledJunction buildSignalledJunction(Network *net)
{
    SignalledJunction j = buildCrossing(net);
    Edge *fromWest = j.in.value(QStringLiteral("west"));
    Edge *toEast = j.out.value(QStringLiteral("east"));
    Edge *fromSouth = j.in.value(QStringLiteral("south"));
    Edge *toNorth = j.out.value(QStringLiteral("north"));

    j.granule = new Granule(QList<Node *>{j.centre}, net);
    j.granule->setObjectName(QStringLiteral("Centre"));
    j.granule->setTlId(7);
    net->addItem(j.granule, 0);

    j.westEast = new SignalGroup(j.granule);
    j.westEast->setObjectName(QStringLiteral("K1"));
    j.westEast->setTlId(1);
    j.westEast->addConnection(connectionBetween(fromWest, toEast));
    j.westEast->setMidVehicleLength(6.5);
    net->addItem(j.westEast, 0);
    j.southNorth = new SignalGroup(j.granule);
    j.southNorth->setObjectName(QStringLiteral("K2"));
    j.southNorth->setTlId(2);
    j.southNorth->addConnection(connectionBetween(fromSouth, toNorth));
    j.southNorth->setMaxDeceleration(3.5);
    net->addItem(j.southNorth, 0);

    j.westDetector = addDetector(net, fromWest->lane(0), -20);
    j.westDetector->setTlId(3);
    j.southDetector = addDetector(net, fromSouth->lane(0), 40, 2.5);
    j.connectionDetector = addDetector(net, connectionBetween(fromWest, toEast), 2, 1);

    j.westGroup = new DetectorGroup(fromWest);
    j.westGroup->setAllowed(Lane::VehicleClasses(Lane::vcBus | Lane::vcPassenger));
    j.westGroup->addDetector(j.westDetector);
    net->addItem(j.westGroup, 0);

    j.emergency = new EmergencyDetector(j.centre);
    j.emergency->setPos(QPointF(-30, 2));
    j.emergency->setDirectionAngle(90);
    j.emergency->setTl(7);
    j.emergency->setVorlexWI(3);
    net->addItem(j.emergency, 0);

    j.stop = new PtStop(toEast->lane(0));
    j.stop->setObjectName(QStringLiteral("Market"));
    j.stop->setDistance(30);
    j.stop->setLength(12);
    net->addItem(j.stop, 0);
    return j;
}

// The whole network as the document writer writes it.
inline QByteArray saveNetwork(Network *net, bool fullData = false)
{
    return KavTest::wholeDocument(*net, false, fullData);
}

inline bool loadNetwork(Network *net, const QByteArray &document, bool join = false)
{
    QXmlStreamReader reader(document);
    return net->load(reader, join);
}

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/") + name;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace ControlTest
