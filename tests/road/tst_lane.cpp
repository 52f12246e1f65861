// Lane: trimmed skeleton and outline between the lines, values, vehicle
// classes and the lane element.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// The edge runs along the x axis from 0, so an x coordinate on its lanes is also the distance from
// the start node. C++ leaves open which of the two nodes is made first, so tests must read ids
// from the objects instead of assuming them.
Edge *straightEdge(Network *net, double length, Node::Type startType, Node::Type endType,
                   int lanes = 1)
{
    return addEdge(net, addNode(net, QPointF(0, 0), startType),
                   addNode(net, QPointF(length, 0), endType), lanes);
}

// Automatic distance is switched off first so that the lane geometry uses the number given here
// and not the offset of the node, as automaticDistancesFollowTheWidestRoad expects of automatic
// lines.
void setManualDistance(Stopline *line, double distance)
{
    line->setAutoDistance(false);
    line->setDistance(distance);
}

GeoPolyline along(double from, double to)
{
    return GeoPolyline(QVector<QPointF>{{from, 0}, {to, 0}});
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. Each test builds its own Network on the stack, so no test depends on what
// another left behind.
class TestLane : public QObject
{
    Q_OBJECT
private slots:
    // Without an overlap, from is the start distance and to is the full length minus the stop
    // distance. In the overlap row the start line stands at 6 and the stop line at 10 - 6 = 4; the
    // middle is 5, which gives 4 to 6.
    void trimmedSkeleton_data()
    {
        QTest::addColumn<double>("fullLength");
        QTest::addColumn<int>("startType");
        QTest::addColumn<int>("endType");
        QTest::addColumn<double>("startDistance");
        QTest::addColumn<double>("stopDistance");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("moved");
        // The types go through the table as int because the columns are declared int; the streamed
        // type must match the column type. The test casts them back to Node::Type.
        const int j = Node::Junction;
        const int e = Node::DeadEnd;
        QTest::newRow("between junctions") << 100.0 << j << j << 0.0 << 5.0 << 0.0 << 95.0 << false;
        // The distance at a dead end has no effect: the stop distance of 5 is set, yet the lane
        // runs the full 100.
        QTest::newRow("into a dead end") << 100.0 << j << e << 0.0 << 5.0 << 0.0 << 100.0 << false;
        // The same rule at the start: the 7 at the dead end is ignored, while the junction end is
        // still cut to 100 - 5 = 95.
        QTest::newRow("out of a dead end") << 100.0 << e << j << 7.0 << 5.0 << 0.0 << 95.0 << false;
        // The lines overlap: both go to 1 m around the middle of the overlap.
        QTest::newRow("overlap") << 10.0 << j << j << 6.0 << 6.0 << 4.0 << 6.0 << true;
        // The lines stand at 1 and 1.5 - 1 = 0.5, with the middle at 0.75. One metre to each side
        // would be -0.25 and 1.75, so both ends are held to the road, at 0 and 1.5.
        QTest::newRow("overlap at the ends") << 1.5 << j << j << 1.0 << 1.0 << 0.0 << 1.5 << true;
    }
    void trimmedSkeleton()
    {
        QFETCH(double, fullLength);
        QFETCH(int, startType);
        QFETCH(int, endType);
        QFETCH(double, startDistance);
        QFETCH(double, stopDistance);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, moved);
        Network net;
        Edge *edge = straightEdge(&net, fullLength, Node::Type(startType), Node::Type(endType));
        Lane *lane = edge->lane(0);
        setManualDistance(lane->startline(), startDistance);
        setManualDistance(lane->stopline(), stopDistance);
        // Trimming leaves the full length alone; length() below covers just the part between the
        // lines.
        QCOMPARE(lane->fullLength(), fullLength);
        QCOMPARE(lane->skeleton(), along(from, to));
        QCOMPARE(lane->length(), to - from);
        // The correction is written back into the lines. In the overlap row both distances go from
        // 6 to 4, because 10 - 6 = 4, and the lines stay manual.
        if (moved) {
            QCOMPARE(lane->startline()->distance(), from);
            QCOMPARE(lane->stopline()->distance(), fullLength - to);
            QVERIFY(!lane->startline()->autoDistance());
            QVERIFY(!lane->stopline()->autoDistance());
        }
        // The corrected lines give the same skeleton again.
        lane->setChanged(nullptr, Lane::dfOwnGeometry);
        QCOMPARE(lane->skeleton(), along(from, to));
    }

    // The outline is the skeleton moved by half the width to each side: up the +y side, back along
    // the -y side, and closed by repeating the first point. The default width of 3.75 gives 1.875.
    void outline()
    {
        Network net;
        Lane *lane = straightEdge(&net, 100, Node::Junction, Node::Junction)->lane(0);
        setManualDistance(lane->startline(), 0);
        setManualDistance(lane->stopline(), 5);
        QCOMPARE(lane->shape(),
                 GeoShape(QVector<QPointF>{
                     {0, 1.875}, {95, 1.875}, {95, -1.875}, {0, -1.875}, {0, 1.875}}));
        // The new width changes the offset to 1.5, but the end stays at 95 because the stop line
        // is manual.
        lane->setWidth(3);
        QCOMPARE(lane->shape(),
                 GeoShape(QVector<QPointF>{{0, 1.5}, {95, 1.5}, {95, -1.5}, {0, -1.5}, {0, 1.5}}));
    }

    void automaticDistancesFollowTheWidestRoad()
    {
        Network net;
        Node *west = addNode(&net, QPointF(-100, 0));
        Node *centre = addNode(&net, QPointF(0, 0));
        Node *east = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Lane *lane = addEdge(&net, west, centre, 1, 3.75)->lane(0);
        Edge *wide = addEdge(&net, centre, east, 2, 3.5);
        // Each automatic line stands off by the widest road at its node. At the west node that is
        // this lane, -100 + 3.75 = -96.25; at the centre it is the wide edge, 2 lanes of 3.5 = 7.
        QCOMPARE(lane->skeleton(), GeoPolyline(QVector<QPointF>{{-96.25, 0}, {-7, 0}}));
        QCOMPARE(lane->stopline()->distance(), 7.0);
        QVERIFY(lane->stopline()->autoDistance());
        // Lines of other edges take a new offset when their lane changes next.
        wide->setLanesCount(3);
        // The third lane comes with the default width and not that of its neighbours: 3.5 + 3.5 +
        // 3.75 = 10.75.
        QCOMPARE(centre->defaultStoplinesOffset(), 10.75);
        // This width change is what makes the lane's own stop line take the new offset, so its end
        // moves from -7 to -10.75.
        lane->setWidth(3.5);
        QCOMPARE(lane->skeleton().constLast(), QPointF(-10.75, 0));
    }

    // An edge without nodes gives its lane nothing to compute geometry from. The lane must then
    // keep the skeleton, shape and lengths read from the document, even after it is marked as
    // changed.
    void storedGeometryStaysWithoutFullSkeleton()
    {
        Network net;
        auto *edge = new Edge(&net);
        net.addItem(edge, 0);
        edge->setLanesCount(1);
        Lane *lane = edge->lane(0);
        // The element carries the ids of the existing lane and lines. The stop line comes before
        // the start line here, so the order of the arg calls matters.
        const QString element =
            QStringLiteral(
                R"(<Lane id="%1" skeleton="0,0 10,0" shape="0,1 10,1 10,-1 0,-1 0,1" )"
                R"(length="10" full_length="12"><Stopline id="%2"/><Startline id="%3"/></Lane>)")
                .arg(lane->id())
                .arg(lane->stopline()->id())
                .arg(lane->startline()->id());
        QCOMPARE(reloadElement(lane, &net, element.toUtf8(), true), QString());
        // Reading leaves nothing pending, so length() returns the stored 10 and no update is tried
        // yet.
        QCOMPARE(lane->changesFlags(), 0);
        QCOMPARE(lane->length(), 10.0);
        lane->setChanged(nullptr, Lane::dfOwnGeometry);
        // The message has to be announced before the call that causes it. The test also fails if
        // the warning does not come, which proves that an update was tried and given up.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("Edge::updateGeometry: edge %1 lacks its start node")
                           .arg(edge->id())));
        QCOMPARE(lane->skeleton(), along(0, 10));
        QCOMPARE(lane->shape().size(), 5);
        QCOMPARE(lane->fullLength(), 12.0);
    }

    // Each expected attribute starts with a space because it is placed directly behind the id.
    // Numbers with a fraction are written with three decimals, so 3.5 becomes 3.500.
    void valuesWrittenWhenNotDefault_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("width") << "width" << QVariant(3.5) << R"( width="3.500")";
        QTest::newRow("give way") << "giveWay" << QVariant(true) << R"( give_way="true")";
        QTest::newRow("speed") << "maxSpeed" << QVariant(50.25) << R"( max_speed="50.250")";
        QTest::newRow("all classes") << "allowed" << QVariant(10103075) << R"( allowed="10103075")";
        // An empty set of classes has to be written as 0. Left out, the attribute would read back
        // as the default set, as the missing row of allowedAttribute_data shows.
        QTest::newRow("no classes") << "allowed" << QVariant(0) << R"( allowed="0")";
    }
    void valuesWrittenWhenNotDefault()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, attribute);
        Network net;
        Lane *lane = straightEdge(&net, 100, Node::Junction, Node::Junction)->lane(0);
        // The closing bracket directly behind the id is the check: a lane with default values
        // writes no further attribute.
        const QString plain = QStringLiteral(R"(<Lane id="%1">)").arg(lane->id());
        QVERIFY(elementText(lane).startsWith(plain.toUtf8()));
        // The classes go through the typed setter. For the others setProperty returns true only if
        // the name is a declared property, so a misspelt name fails here and does not become a
        // dynamic property.
        if (property == "allowed")
            lane->setAllowed(Lane::VehicleClasses(value.toInt()));
        else
            QVERIFY(lane->setProperty(property.toLatin1().constData(), value));
        QVERIFY(elementText(lane).startsWith(
            QStringLiteral(R"(<Lane id="%1"%2>)").arg(lane->id()).arg(attribute).toUtf8()));
    }

    void allowedAttribute_data()
    {
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<int>("classes");
        QTest::addColumn<QString>("error");
        // A null string stands for no attribute at all and an empty one for allowed="". Both must
        // read as the default set.
        QTest::newRow("missing") << QString() << 9046307 << QString();
        QTest::newRow("empty") << "" << 9046307 << QString();
        QTest::newRow("number") << "256" << 256 << QString();
        // Names of classes are refused, only the number form is read. The 0 in this row is never
        // compared, because the test returns after checking the error.
        QTest::newRow("key name") << "vcBus" << 0 << "'allowed' attribute is invalid";
    }
    void allowedAttribute()
    {
        QFETCH(QString, allowed);
        QFETCH(int, classes);
        QFETCH(QString, error);
        const QString attribute =
            allowed.isNull() ? QString() : QStringLiteral(R"( allowed="%1")").arg(allowed);
        const QString document = R"(<Network><Node id="1" pos="0,0"/><Node id="2" pos="9,0"/>)"
                                 R"(<Edge id="3" from="1" to="2"><Lane id="4")" +
                                 attribute + "/></Edge></Network>";
        Network net;
        const QString result = readRoadDocument(&net, document.toUtf8());
        if (!error.isEmpty()) {
            QCOMPARE(result, positionPrefix(document, "Lane") + error);
            return;
        }
        QCOMPARE(result, QString());
        auto *lane = qobject_cast<Lane *>(net.findObject(4));
        QVERIFY(lane);
        QCOMPARE(int(lane->allowed()), classes);
        // The two sets complement each other within the mask of all classes. For 256 the
        // disallowed set is 10103075 - 256 = 10102819.
        QCOMPARE(int(lane->disallowed()), ~classes & 10103075);
    }

    void allowedClassesAndConnections()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0), Node::DeadEnd);
        Edge *ab = addEdge(&net, a, b);
        Edge *bc = addEdge(&net, b, c);
        Edge *cb = addEdge(&net, c, b);
        // QPointer turns null when its object is deleted, so the test can ask later which
        // connection survived without touching freed memory.
        QPointer<Connection> through = addConnection(&net, ab->lane(0), bc->lane(0));
        QPointer<Connection> intoDeadEnd = addConnection(&net, bc->lane(0), cb->lane(0));
        // Pending changes are worked off before the handlers are connected, so that the flags
        // checked below come from setAllowed alone.
        refreshAll(&net);

        QList<QPair<NetObject *, int>> reports;
        // A lane also passes on reports of its connections, so the sender in the signal can be
        // another object than the lane. That is why sender and bits are recorded as a pair.
        connect(ab->lane(0), &NetObject::changed, [&reports](NetObject *sender, int bits) {
            reports.append({sender, bits});
        });
        QList<int> allowed;
        QList<int> disallowed;
        connect(ab->lane(0), &Lane::allowedChanged,
                [&allowed](const QVariant &v) { allowed.append(v.toInt()); });
        connect(ab->lane(0), &Lane::disallowedChanged,
                [&disallowed](const QVariant &v) { disallowed.append(v.toInt()); });
        // One call changes both sets, and each signal must come exactly once with the new value:
        // 8448 allowed and 10103075 - 8448 = 10094627 disallowed.
        ab->lane(0)->setAllowed(Lane::vcBus | Lane::vcTram);
        QCOMPARE(allowed, QList<int>{256 | 8192});
        QCOMPARE(disallowed, QList<int>{10103075 & ~(256 | 8192)});
        QVERIFY(through);
        QVERIFY(reports.contains(
            qMakePair<NetObject *, int>(through.data(), Connection::dfLaneVehClass)));
        QVERIFY(reports.contains(qMakePair<NetObject *, int>(ab->lane(0), Lane::dfVehClass)));
        // The class bits are reported to listeners but do not stay pending on either object.
        QCOMPARE(through->changesFlags(), 0);
        QCOMPARE(ab->lane(0)->changesFlags(), 0);

        // The stop line of a lane into a dead end keeps no connections.
        bc->lane(0)->setDisallowed(Lane::vcTruck);
        // The connection is gone as soon as the setter returns, with no event loop in between. The
        // other one hangs on the start line at junction b and must survive.
        QVERIFY(intoDeadEnd.isNull());
        QVERIFY(through);
        QCOMPARE(bc->lane(0)->startline()->connections(), QList<Connection *>{through.data()});
    }

    // Lane 0 is the rightmost, and left means a higher index. With false, the search from a
    // general lane does not return the bus lane; with true it does. Past the outermost lane the
    // result is null.
    void neighbours()
    {
        Network net;
        Edge *edge = straightEdge(&net, 100, Node::Junction, Node::Junction, 3);
        Lane *bus = edge->lane(0);
        Lane *general = edge->lane(1);
        Lane *outer = edge->lane(2);
        bus->setAllowed(Lane::vcBus);
        QCOMPARE(bus->left(false), general);
        QCOMPARE(general->right(false), nullptr);
        QCOMPARE(general->right(true), bus);
        QCOMPARE(general->left(false), outer);
        QCOMPARE(outer->left(true), nullptr);
        QCOMPARE(bus->right(true), nullptr);
        // The relation holds across several lanes, not just between direct neighbours: lane 0 is
        // right of lane 2.
        QVERIFY(bus->isRightFrom(outer));
        QVERIFY(!outer->isRightFrom(general));
    }

    void valueSetters()
    {
        Network net;
        Lane *lane = straightEdge(&net, 100, Node::Junction, Node::Junction)->lane(0);
        refreshAll(&net);
        int reports = 0;
        for (NetObject *obj : allObjects(&net))
            connect(obj, &NetObject::changed, [&reports] { ++reports; });
        int widths = 0;
        connect(lane, &Lane::widthChanged, [&widths] { ++widths; });
        // Zero, negative and NaN widths are ignored, and so is a width that differs from 3.75 only
        // by rounding, which would otherwise start needless updates.
        for (double w : {0.0, -1.0, 3.7500000000001, qQNaN()})
            lane->setWidth(w);
        QCOMPARE(widths, 0);
        QCOMPARE(lane->width(), 3.75);
        lane->setMaxSpeed(80);
        lane->setGiveWay(true);
        // Speed and right of way do not enter the geometry, so changing them makes no object
        // report a change.
        QCOMPARE(reports, 0);
        QCOMPARE(lane->changesFlags(), 0);
        lane->setWidth(3.5);
        QCOMPARE(widths, 1);
        QVERIFY(reports > 0);
        QCOMPARE(lane->changesFlags(), int(Lane::dfOwnGeometry));
    }

    // The speed limit setter takes speeds above 0 that a document can hold;
    // 0 or below (no vehicle would move on the lane) and numbers no document
    // holds are refused with a message. A document's speed is read as it is.
    void speedLimitSetter_data()
    {
        QTest::addColumn<double>("speed");
        // Refused rows keep 60, the speed of a new lane; 50 is the row that is taken.
        QTest::addColumn<double>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("50") << 50.0 << 50.0 << "";
        QTest::newRow("0") << 0.0 << 60.0
                           << "Lane::setMaxSpeed: 0 refused, no vehicle moves at a speed limit of "
                              "0 or below";
        QTest::newRow("-5") << -5.0 << 60.0
                            << "Lane::setMaxSpeed: -5 refused, no vehicle moves at a speed limit "
                               "of 0 or below";
        QTest::newRow("1e20") << 1e20 << 60.0
                              << "Lane::setMaxSpeed: 1e+20 refused, a document cannot hold it";
        QTest::newRow("not a number") << qQNaN() << 60.0
                                      << "Lane::setMaxSpeed: nan refused, a document cannot hold it";
    }
    void speedLimitSetter()
    {
        QFETCH(double, speed);
        QFETCH(double, kept);
        QFETCH(QString, message);
        Network net;
        Lane *lane = straightEdge(&net, 100, Node::Junction, Node::Junction)->lane(0);
        // The text must match exactly, including the way the number is printed, such as 1e+20. A
        // refusal without its message fails the test.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        lane->setMaxSpeed(speed);
        QCOMPARE(lane->maxSpeed(), kept);
        // Read from a document, a speed of 0 stays as it is written.
        const QString element =
            QStringLiteral(R"(<Lane id="%1" max_speed="0.000"/>)").arg(lane->id());
        QCOMPARE(reloadElement(lane, &net, element.toUtf8()), QString());
        QCOMPARE(lane->maxSpeed(), 0.0);
        // The zero is written out again because it differs from the default of 60.
        QVERIFY(elementText(lane).contains(R"( max_speed="0.000")"));
    }

    // Reloading an element into a used lane must reset whatever the element does not mention.
    // Every kind of state is changed first, then an element with nothing but ids is read, and the
    // result is compared with a lane read into an empty network.
    void inPlaceReloadEqualsFreshRead()
    {
        Network net;
        Edge *edge = straightEdge(&net, 100, Node::Junction, Node::Junction);
        Lane *lane = edge->lane(0);
        lane->setObjectName("Old");
        lane->setProperty("paint", "white");
        lane->setWidth(5);
        lane->setGiveWay(true);
        lane->setMaxSpeed(80);
        lane->setAllowed(Lane::vcBus);
        // The lane is the parent and owns this object; the reload has to delete it, as the child
        // count below checks.
        new CustomObject(lane);
        lane->stopline()->setDistance(12);
        lane->stopline()->setExcludeFromNodeShape(true);
        lane->startline()->setObjectName("Start");
        const QString element = QStringLiteral(R"(<Lane id="%1"><Stopline id="%2"/>)"
                                               R"(<Startline id="%3"/></Lane>)")
                                    .arg(lane->id())
                                    .arg(lane->stopline()->id())
                                    .arg(lane->startline()->id());
        QCOMPARE(reloadElement(lane, &net, element.toUtf8()), QString());
        QCOMPARE(lane->width(), 3.75);
        QVERIFY(!lane->giveWay());
        QCOMPARE(lane->maxSpeed(), 60.0);
        QCOMPARE(int(lane->allowed()), Lane::defaultAllowed);
        QVERIFY(lane->stopline()->autoDistance());
        QVERIFY(!lane->stopline()->excludeFromNodeShape());
        QCOMPARE(lane->startline()->objectName(), QString());
        QCOMPARE(lane->findChildren<CustomObject *>().size(), 0);

        // The same ids are used as in the first network, otherwise the texts could not be equal.
        // Each arg call fills all places of its marker, so %1 and %2 serve both the nodes and the
        // edge.
        const QString document =
            QStringLiteral(R"(<Network><Node id="%1" pos="0,0" type="Junction"/>)"
                           R"(<Node id="%2" pos="100,0" type="Junction"/>)"
                           R"(<Edge id="%3" from="%1" to="%2">%4</Edge></Network>)")
                .arg(edge->start()->id())
                .arg(edge->end()->id())
                .arg(edge->id())
                .arg(element);
        Network freshNet;
        QCOMPARE(readRoadDocument(&freshNet, document.toUtf8()), QString());
        Lane *fresh = topLevel<Edge>(&freshNet).first()->lane(0);
        // The full form is compared too, so that geometry left over from the width of 5 or the
        // distance of 12 would show up.
        QCOMPARE(elementText(lane, true), elementText(fresh, true));
        QCOMPARE(lane->toVariantMap(false, false), fresh->toVariantMap(false, false));
    }
};

// A Q_OBJECT class declared in a source file needs its moc output included below the class, as the
// next line does.
KAV_TEST(TestLane)
#include "tst_lane.moc"
