// Links of the legacy SUMO model through junctions: straight links at split
// junctions, the classes of a node's connections, internal lanes and their
// cuts at conflicts.
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/stopline.h"

#include <QLineF>
#include <QtTest>

#include <limits>

namespace {

// The links of the model whose from-lane is on the edge named fromEdge.
QStringList linkTexts(const QList<SUMOConnection *> &links)
{
    QStringList texts;
    for (const SUMOConnection *c : links)
        texts << QStringLiteral("%1>%2 %3%4%5")
                     .arg(c->from()->id(), c->to()->id(), c->dir(), c->state(),
                          c->via() ? QStringLiteral(" via ") + c->via()->id() : QString());
    return texts;
}

QList<SUMOConnection *> junctionLinks(const SUMOJunction *junction)
{
    QList<SUMOConnection *> links;
    for (int i = 0; i < junction->connectionsCount(); ++i)
        links << junction->connection(i);
    return links;
}

Connection *connectionBetween(Lane *from, Lane *to)
{
    for (Connection *c : from->stopline()->connections()) {
        if (c->to() == to->startline())
            return c;
    }
    return nullptr;
}

// The distance from p to the segment.
double gapToLine(const QPointF &p, const QLineF &line)
{
    const QPointF d = line.p2() - line.p1();
    const double length2 = QPointF::dotProduct(d, d);
    const double t =
        length2 > 0 ? qBound(0.0, QPointF::dotProduct(p - line.p1(), d) / length2, 1.0) : 0.0;
    return QLineF(p, line.p1() + t * d).length();
}

} // namespace

class TestLegacySumoLinks : public QObject
{
    Q_OBJECT

private slots:
    void straightConnection()
    {
        SumoFixture f;
        f.buildTJunction();
        Connection *c = connectionBetween(f.westEdge->lane(0), f.eastEdge->lane(0));
        QVERIFY(c);
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(c);
        QCOMPARE(lanes.size(), 1);
        QCOMPARE(lanes.at(0)->shape().points(), c->skeleton().points());
        for (const SUMOJunction *internal : m.internalJunctions)
            QVERIFY(!internal->id().startsWith(lanes.at(0)->id()));
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        QStringList mine;
        for (const QString &text : linkTexts(junctionLinks(junction))) {
            if (text.contains(lanes.at(0)->id()))
                mine << text;
        }
        QCOMPARE(mine, QStringList{QStringLiteral("2-1_0>1-3_0 sM via ") + lanes.at(0)->id()});
        QStringList continuation;
        for (const QString &text : linkTexts(m.internalConnections)) {
            if (text.startsWith(lanes.at(0)->id()))
                continuation << text;
        }
        QCOMPARE(continuation, QStringList{lanes.at(0)->id() + QStringLiteral(">1-3_0 sM")});
    }

    void classes_data()
    {
        QTest::addColumn<QString>("sumoDir");
        QTest::addColumn<QString>("letter");
        QTest::newRow("l") << "l" << "l";
        QTest::newRow("r") << "r" << "r";
        QTest::newRow("any other text: straight") << "x" << "s";
    }

    void classes()
    {
        QFETCH(QString, sumoDir);
        QFETCH(QString, letter);
        SumoFixture f;
        f.buildTJunction();
        Connection *c = connectionBetween(f.westEdge->lane(0), f.eastEdge->lane(0));
        c->setProperty("sumo_dir", sumoDir);
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const QSharedPointer<SUMOLane> first = m.connectionLanes.values(c).constLast();
        SUMOConnection *link = nullptr;
        for (SUMOConnection *l : junctionLinks(junction)) {
            if (l->via() == first)
                link = l;
        }
        QVERIFY(link);
        QCOMPARE(link->dir(), letter);
    }

    void closedLineBuildsNothing()
    {
        SumoFixture f;
        f.buildTJunction();
        Connection *c = connectionBetween(f.southEdge->lane(0), f.eastEdge->lane(0));
        QVERIFY(c);
        f.southEdge->lane(0)->split(0)->setAllowed(Split::VehicleClasses());
        SUMONetPrivate m(&f.net);
        QVERIFY(m.connectionLanes.values(c).isEmpty());
    }

    // Without crosswalks the cut lies at the nearest crossing with another
    // movement, less the width of that movement's from-lane (3.5 m), where
    // only cars drive.
    void leftTurnCutAtOpposingMovement()
    {
        SumoFixture f;
        f.buildFourArms();
        delete f.cwWest;
        delete f.cwNorth;
        for (Lane *lane : f.net.findChildren<Lane *>())
            lane->setAllowed(Split::VehicleClasses(Split::vcPrivate));
        Connection *left = connectionBetween(f.westEdge->lane(0), f.northEdge->lane(0));
        QVERIFY(left);
        double nearest = std::numeric_limits<double>::infinity();
        for (Connection *other : f.net.findChildren<Connection *>()) {
            if (other->from() == left->from())
                continue;
            for (const QPointF &p : left->skeleton().intersection(other->skeleton())) {
                double d = 0;
                left->skeleton().pointOn(p, &d);
                nearest = std::min(nearest, d);
            }
        }
        QVERIFY(nearest > 3.5 && nearest < 100);
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(left);
        QCOMPARE(lanes.size(), 2);
        // values(): the second part first.
        const QSharedPointer<SUMOLane> first = lanes.at(1);
        const QSharedPointer<SUMOLane> second = lanes.at(0);
        QCOMPARE(first->linkedLane(), second);
        // Named by the first part's lane, without the letter of a left turn.
        const SUMOJunction *internal = m.findJunction(first->id());
        QVERIFY(internal);
        QCOMPARE(internal->type(), QStringLiteral("internal"));
        QCOMPARE(qRound(first->shape().length() * 10), qRound((nearest - 3.5) * 10));
        QCOMPARE(qRound((first->shape().length() + second->shape().length()) * 10),
                 qRound(left->skeleton().length() * 10));
        // The junction link runs through the first part, not forced on.
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const SUMOConnection *link = junction->findConnectionByViaLane(first);
        QVERIFY(link);
        QCOMPARE(link->dir(), QStringLiteral("l"));
        QVERIFY(!link->forcedCont());
    }

    // Every link of a movement carries the movement's direction, the one out
    // of its last internal lane too (as netconvert writes them): SUMO
    // measures the curve of a turn from it, and a turn whose links said
    // "straight" took a vehicle stopped with its tail in the junction for
    // one past the crossing and hit it.
    void linksCarryMovementDirection_data()
    {
        QTest::addColumn<int>("movement");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<int>("parts");
        QTest::newRow("straight on") << 0 << "s" << 1;
        QTest::newRow("right turn") << 1 << "r" << 1;
        QTest::newRow("left turn cut at the opposing movement") << 2 << "l" << 2;
        QTest::newRow("right turn cut at a crosswalk") << 3 << "r" << 2;
    }

    void linksCarryMovementDirection()
    {
        QFETCH(int, movement);
        QFETCH(QString, dir);
        QFETCH(int, parts);
        SumoFixture f;
        Connection *c = nullptr;
        if (movement < 2) {
            f.buildTJunction();
            c = movement == 0 ? connectionBetween(f.westEdge->lane(0), f.eastEdge->lane(0))
                              : connectionBetween(f.southEdge->lane(0), f.eastEdge->lane(0));
        } else if (movement == 2) {
            f.buildFourArms();
            delete f.cwWest;
            delete f.cwNorth;
            c = connectionBetween(f.westEdge->lane(0), f.northEdge->lane(0));
        } else {
            f.buildFourArms();
            f.cwNorth->setOffset1(12);
            f.cwNorth->setOffset2(12);
            c = connectionBetween(f.eastEdge->lane(1), f.northEdge->lane(0));
            c->setProperty("sumo_ie_offset", 0.0);
        }
        QVERIFY(c);
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(c);
        QCOMPARE(lanes.size(), parts);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const SUMOConnection *link = junction->findConnectionByViaLane(lanes.constLast());
        QVERIFY(link);
        // The links from the junction's approach through each internal lane
        // to the lane beyond the junction.
        QStringList dirs{link->dir()};
        for (QSharedPointer<SUMOLane> lane = link->via(); lane;) {
            const SUMOConnection *onward = nullptr;
            for (const SUMOConnection *l : qAsConst(m.internalConnections)) {
                if (l->from() == lane)
                    onward = l;
            }
            QVERIFY2(onward, qPrintable(lane->id()));
            dirs << onward->dir();
            lane = onward->via();
        }
        QCOMPARE(dirs, QStringList(QVector<QString>(parts + 1, dir).toList()));
    }

    // Where buses may drive, a left turn waits clear of the inside of the
    // turns they sweep: a 12 m bus on a curve stands on the line from its
    // back to its front, inside its path. The turn waits further back than
    // where only cars drive, its waiting place at least 3 m from every such
    // line of the movements it meets.
    void leftTurnWaitsClearOfLongVehicles()
    {
        auto firstPart = [](bool buses, QVector<QLineF> *sweeps) {
            SumoFixture f;
            f.buildFourArms();
            delete f.cwWest;
            delete f.cwNorth;
            const int classes = buses ? Split::vcPrivate | Split::vcBus : Split::vcPrivate;
            for (Lane *lane : f.net.findChildren<Lane *>())
                lane->setAllowed(Split::VehicleClasses(classes));
            Connection *left = connectionBetween(f.westEdge->lane(0), f.northEdge->lane(0));
            // The lines of a 12 m bus with its back and front on each other
            // movement's path, a metre apart.
            for (Connection *other : f.net.findChildren<Connection *>()) {
                if (!left || other->from() == left->from())
                    continue;
                const GeoPolyline path = other->skeleton();
                for (double front = 12;; front += 1) {
                    QPointF back;
                    QPointF ahead;
                    path.lineAtDistance(front - 12, true, &back);
                    path.lineAtDistance(qMin(front, path.length()), true, &ahead);
                    sweeps->append(QLineF(SumoFixture::metres(back), SumoFixture::metres(ahead)));
                    if (front >= path.length())
                        break;
                }
            }
            SUMONetPrivate m(&f.net);
            const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(left);
            return lanes.size() == 2 ? SumoFixture::metres(lanes.at(1)->shape().constLast())
                                     : QPointF(qQNaN(), qQNaN());
        };
        QVector<QLineF> carLines;
        QVector<QLineF> busLines;
        const QPointF carWait = firstPart(false, &carLines);
        const QPointF busWait = firstPart(true, &busLines);
        QVERIFY(!qIsNaN(carWait.x()) && !qIsNaN(busWait.x()));
        double carGap = std::numeric_limits<double>::infinity();
        double busGap = carGap;
        for (const QLineF &line : qAsConst(busLines)) {
            carGap = std::min(carGap, gapToLine(carWait, line));
            busGap = std::min(busGap, gapToLine(busWait, line));
        }
        // Where cars only wait, a bus's line passes closer than 3 m.
        QVERIFY2(carGap < 3.0, qPrintable(QString::number(carGap)));
        QVERIFY2(busGap >= 3.0 - 1e-6, qPrintable(QString::number(busGap)));
    }

    // A left turn with no room to wait clear of the movements it meets still
    // waits at an internal junction a metre past its stop line, where SUMO
    // lets it on only when those movements are clear, instead of letting
    // it creep towards the first crossing it meets. The T junction
    // document's left turn from the south arm meets the opposite movements
    // at once.
    void leftTurnWithoutRoomWaitsAtItsStopLine()
    {
        SumoFixture f;
        QVERIFY(f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/t-junction.kvl")));
        auto *left = qobject_cast<Connection *>(f.net.findObject(2504));
        QVERIFY(left);
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(left);
        QCOMPARE(lanes.size(), 2);
        const QSharedPointer<SUMOLane> first = lanes.at(1);
        QCOMPARE(qRound(first->shape().length() * 10), 10);
        QVERIFY(m.findJunction(first->id()));
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        int checked = 0;
        for (int k = 0; k < junction->connectionsCount(); ++k) {
            if (junction->connection(k)->via() != first)
                continue;
            QCOMPARE(junction->connection(k)->dir(), QStringLiteral("l"));
            QCOMPARE(junction->request(k).at(2), QStringLiteral("1"));
            ++checked;
        }
        QCOMPARE(checked, 1);
    }

    // A crossing lets pedestrians walk at the crosswalk's speed, which is in
    // metres per second where the model's lanes are in km/h (the network
    // file had 1.3 m/s crosswalks as crossings of 0.36 m/s).
    void crossingWalksAtCrosswalkSpeed()
    {
        SumoFixture f;
        f.buildFourArms();
        f.cwWest->setMaxSpeed(1.5);
        SUMONetPrivate m(&f.net);
        const SUMOEdge *crossing = m.crossings.value(f.cwWest);
        QVERIFY(crossing && crossing->firstLane());
        QCOMPARE(qRound(crossing->firstLane()->maxSpeed() / 3.6 * 100), 150);
    }

    void splitJunctionLinksOuterPairs()
    {
        SumoFixture f;
        f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
        f.east = f.node(3, QPointF(100, 0), Node::DeadEnd);
        Edge *e = f.edge(f.west, f.east, 2, 0);
        // Lane 1 ends 80 m before the road's end: two lanes meet one.
        f.split(e->lane(1), 80);
        e->lane(1)->split(0)->setAllowed(Split::VehicleClasses());
        SUMONetPrivate m(&f.net);
        QStringList links;
        for (const SUMOConnection *c : m.internalConnections) {
            if (c->via())
                links << c->from()->id() + QLatin1Char('>') + c->to()->id();
        }
        // Lane 0 runs on straight; lane 1 is the outer pair of both ends.
        QCOMPARE(links, (QStringList{"2s0_0>s03_0", "2s0_1>s03_0"}));
        QCOMPARE(m.findJunction(QStringLiteral("s0"))->connectionsCount(), 0);
        QCOMPARE(m.findJunction(QStringLiteral("s0"))->internalLanesCount(), 0);
    }

    // A priority junction of equal arms: every two links that meet are
    // foes and exactly one of them yields, which makes it minor; links from
    // one lane never meet; a link continues past its stop line only into an
    // internal junction of its own.
    void priorityRequests()
    {
        SumoFixture f;
        f.buildTJunction();
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const int n = junction->internalLanesCount();
        QVERIFY(n > 0);
        QCOMPARE(junction->requestCount(), n);
        auto bit = [junction](int k, int row, int i) {
            const QString text = junction->request(k).at(row);
            return text.at(text.size() - 1 - i) == QLatin1Char('1');
        };
        int foes = 0;
        for (int k = 0; k < n; ++k) {
            const SUMOConnection *c = junction->connection(k);
            bool yields = false;
            for (int i = 0; i < n; ++i) {
                QCOMPARE(bit(k, 1, i), bit(i, 1, k));
                if (bit(k, 1, i))
                    QVERIFY(bit(k, 0, i) != bit(i, 0, k));
                else
                    QVERIFY(!bit(k, 0, i));
                if (c->from() == junction->connection(i)->from())
                    QVERIFY(!bit(k, 1, i));
                foes += bit(k, 1, i);
                yields = yields || bit(k, 0, i);
            }
            QCOMPARE(c->state(), yields ? QStringLiteral("m") : QStringLiteral("M"));
            const bool split = c->via() && c->via()->linkedLane();
            QCOMPARE(junction->request(k).at(2),
                     split && (c->dir() == QLatin1String("l") || c->forcedCont())
                         ? QStringLiteral("1")
                         : QStringLiteral("0"));
        }
        QVERIFY(foes > 0);
        // Links through the junction's internal lanes are sorted into the lists.
        QCOMPARE(m.laneConnections.size(), n);
    }

    void contProperty()
    {
        SumoFixture f;
        f.buildTJunction();
        Connection *left = connectionBetween(f.southEdge->lane(0), f.westEdge->lane(1));
        QVERIFY(left);
        left->setProperty("sumo_cont", QStringLiteral("0"));
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        int checked = 0;
        for (int k = 0; k < junction->connectionsCount(); ++k) {
            if (junction->connection(k)->netConnectionId() == left->id()) {
                QCOMPARE(junction->connection(k)->dir(), QStringLiteral("l"));
                QCOMPARE(junction->request(k).at(2), QStringLiteral("0"));
                ++checked;
            }
        }
        QCOMPARE(checked, 1);
    }

    // A signalised junction: a vehicle link crossing a pedestrian crossing
    // yields to it, and the crossing to nobody.
    void vehicleLinkYieldsToCrossing()
    {
        SumoFixture f;
        f.buildFourArms();
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const int n = junction->internalLanesCount();
        int crossingIndex = -1;
        for (int k = 0; k < n; ++k) {
            if (junction->internalLane(k)->edge()->isCrossing()) {
                crossingIndex = k;
                break;
            }
        }
        QVERIFY(crossingIndex >= 0);
        int yielding = 0;
        for (int k = 0; k < n; ++k) {
            const QStringList row = junction->request(k);
            const QChar foe = row.at(1).at(n - 1 - crossingIndex);
            const QChar yields = row.at(0).at(n - 1 - crossingIndex);
            if (k == crossingIndex) {
                QCOMPARE(row.at(0), QString(n, QLatin1Char('0')));
                continue;
            }
            if (foe == QLatin1Char('1')) {
                QCOMPARE(yields, QLatin1Char('1'));
                ++yielding;
            }
        }
        QVERIFY(yielding > 0);
    }

    // The crosswalks over the west and north arms cross each other inside
    // the junction: their crossings are no foes of each other (SUMO fails in
    // its first step on a junction that makes one crossing the foe of
    // another), and each stays the foe of vehicle links, which yield to it.
    void crossingsNoFoesOfEachOther()
    {
        SumoFixture f;
        f.buildFourArms();
        const QVector<QPointF> west = f.cwWest->skeleton().points();
        const QVector<QPointF> north = f.cwNorth->skeleton().points();
        QCOMPARE(west.size(), 2);
        QCOMPARE(north.size(), 2);
        QCOMPARE(QLineF(f.metres(west.first()), f.metres(west.last()))
                     .intersects(QLineF(f.metres(north.first()), f.metres(north.last())), nullptr),
                 QLineF::BoundedIntersection);
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const int n = junction->internalLanesCount();
        QList<int> crossings;
        for (int k = 0; k < n; ++k) {
            if (junction->internalLane(k)->edge()->isCrossing())
                crossings << k;
        }
        QCOMPARE(crossings.size(), 2);
        for (int k : qAsConst(crossings)) {
            const int other = crossings.at(k == crossings.first() ? 1 : 0);
            const QStringList row = junction->request(k);
            QCOMPARE(row.at(0).at(n - 1 - other), QLatin1Char('0'));
            QCOMPARE(row.at(1).at(n - 1 - other), QLatin1Char('0'));
            QCOMPARE(row.at(0), QString(n, QLatin1Char('0')));
            QVERIFY(row.at(1).contains(QLatin1Char('1')));
        }
    }

    // A right turn over a crosswalk is cut half the crosswalk's width before
    // it; its internal junction carries the letter and the junction link is
    // forced on (cont "1" unless "sumo_cont" says otherwise).
    void rightTurnCutAtCrosswalk_data()
    {
        QTest::addColumn<QString>("sumoCont");
        QTest::addColumn<QString>("cont");
        QTest::newRow("forced: 1") << QString() << "1";
        QTest::newRow("sumo_cont 0") << "0" << "0";
    }

    void rightTurnCutAtCrosswalk()
    {
        QFETCH(QString, sumoCont);
        QFETCH(QString, cont);
        SumoFixture f;
        f.buildFourArms();
        // East arm inbound (lane 1) turning right onto the north arm, over the
        // north crosswalk moved to the junction's edge.
        f.cwNorth->setOffset1(12);
        f.cwNorth->setOffset2(12);
        Connection *right = connectionBetween(f.eastEdge->lane(1), f.northEdge->lane(0));
        QVERIFY(right);
        if (!sumoCont.isEmpty())
            right->setProperty("sumo_cont", sumoCont);
        // An offset of its own, even 0, lets the turn wait where the user
        // says, whatever room the movements it meets leave it.
        right->setProperty("sumo_ie_offset", 0.0);
        const GeoPolyline skeleton = right->skeleton();
        QVector<QPointF> points =
            skeleton.intersection(GeoPolyline(f.cwNorth->shape().points(), false));
        if (points.isEmpty())
            points = f.cwNorth->skeleton().intersection(f.northEdge->lane(0)->skeleton());
        QVERIFY(!points.isEmpty());
        double nearest = std::numeric_limits<double>::infinity();
        for (const QPointF &p : points) {
            double d = 0;
            skeleton.pointOn(p, &d, true, nullptr, nullptr);
            nearest = std::min(nearest, d);
        }
        QVERIFY(nearest > f.cwNorth->width() / 2);
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(right);
        QCOMPARE(lanes.size(), 2);
        const QSharedPointer<SUMOLane> first = lanes.at(1);
        QCOMPARE(qRound(first->shape().length() * 10),
                 qRound((nearest - f.cwNorth->width() / 2) * 10));
        const SUMOJunction *internal = m.findJunction(first->id() + QStringLiteral("r"));
        QVERIFY(internal);
        QCOMPARE(internal->type(), QStringLiteral("internal"));
        QVERIFY(!m.findJunction(first->id()));
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        int checked = 0;
        for (int k = 0; k < junction->connectionsCount(); ++k) {
            const SUMOConnection *link = junction->connection(k);
            if (link->via() != first)
                continue;
            QCOMPARE(link->dir(), QStringLiteral("r"));
            QVERIFY(link->forcedCont());
            QCOMPARE(junction->request(k).at(2), cont);
            ++checked;
        }
        QCOMPARE(checked, 1);
    }

    // Two right turns from one lane onto two lanes of one edge share the
    // internal edge of their first parts.
    void rightTurnsShareFirstPart()
    {
        SumoFixture f;
        f.buildFourArms();
        Lane *from = f.northEdge->lane(1);
        // The west crosswalk at the junction's edge, over both turns.
        f.cwWest->setOffset1(12);
        f.cwWest->setOffset2(12);
        Connection *outer = connectionBetween(from, f.westEdge->lane(2));
        if (!outer)
            outer = f.connect(from, f.westEdge->lane(2));
        Connection *inner = connectionBetween(from, f.westEdge->lane(3));
        if (!inner)
            inner = f.connect(from, f.westEdge->lane(3));
        outer->setProperty("sumo_dir", QStringLiteral("r"));
        inner->setProperty("sumo_dir", QStringLiteral("r"));
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> a = m.connectionLanes.values(outer);
        const QList<QSharedPointer<SUMOLane>> b = m.connectionLanes.values(inner);
        QCOMPARE(a.size(), 2);
        QCOMPARE(b.size(), 2);
        QVERIFY(a.at(1)->edge());
        QCOMPARE(a.at(1)->edge(), b.at(1)->edge());
        QCOMPARE(a.at(1)->edge()->lanes().size(), 2);
        QVERIFY(a.at(0)->edge() != b.at(0)->edge());
    }

    // "sumo_ie_offset" moves the cut of a left turn by its number of metres.
    void internalEdgeOffset_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<double>("moved");
        QTest::newRow("none") << QString() << 0.0;
        QTest::newRow("2 m") << "2" << 2.0;
        QTest::newRow("-0.5 m") << "-0.5" << -0.5;
        QTest::newRow("not a number") << "far" << 0.0;
    }

    void internalEdgeOffset()
    {
        QFETCH(QString, offset);
        QFETCH(double, moved);
        double base = 0;
        {
            SumoFixture f;
            f.buildTJunction();
            Connection *left = connectionBetween(f.southEdge->lane(0), f.westEdge->lane(1));
            SUMONetPrivate m(&f.net);
            base = m.connectionLanes.values(left).constLast()->shape().length();
        }
        SumoFixture f;
        f.buildTJunction();
        Connection *left = connectionBetween(f.southEdge->lane(0), f.westEdge->lane(1));
        QVERIFY(left);
        if (!offset.isNull())
            left->setProperty("sumo_ie_offset", offset);
        SUMONetPrivate m(&f.net);
        const QList<QSharedPointer<SUMOLane>> lanes = m.connectionLanes.values(left);
        QCOMPARE(lanes.size(), 2);
        QCOMPARE(qRound(lanes.at(1)->shape().length() * 10), qRound((base + moved) * 10));
        QCOMPARE(qRound((lanes.at(0)->shape().length() + lanes.at(1)->shape().length()) * 10),
                 qRound(left->skeleton().length() * 10));
    }

    // Of two crossing vehicle links the give-way one yields; with equal
    // give-way flags a tram lane wins over a car lane. Response bit j of row k
    // (from the right) says link k yields to link j.
    void giveWayAndTramRules_data()
    {
        QTest::addColumn<bool>("giveWay");
        QTest::newRow("tram over car") << false;
        QTest::newRow("give-way lane yields") << true;
    }

    void giveWayAndTramRules()
    {
        QFETCH(bool, giveWay);
        SumoFixture f;
        f.buildFourArms();
        delete f.cwWest;
        delete f.cwNorth;
        // A tram line straight across the junction.
        f.connect(f.westEdge->lane(1), f.eastEdge->lane(0));
        // The tram lane itself gives way: the give-way rule comes first.
        if (giveWay)
            f.westEdge->lane(1)->setGiveWay(true);
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const int n = junction->internalLanesCount();
        QCOMPARE(junction->requestCount(), n);
        int tramPairs = 0;
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                if (a == b || junction->request(a).at(1).at(n - 1 - b) != QLatin1Char('1'))
                    continue;
                const QSharedPointer<SUMOLane> la = junction->internalLane(a);
                const QSharedPointer<SUMOLane> lb = junction->internalLane(b);
                const bool aTram = la->allowed() & Split::vcTram;
                const bool bTram = lb->allowed() & Split::vcTram;
                if (aTram == bTram)
                    continue;
                ++tramPairs;
                const bool aYields = junction->request(a).at(0).at(n - 1 - b) == QLatin1Char('1');
                const bool bYields = junction->request(b).at(0).at(n - 1 - a) == QLatin1Char('1');
                QVERIFY(aYields != bYields);
                // Without give-way lanes the car yields; with the tram lane
                // giving way the tram yields.
                QCOMPARE(aYields, giveWay ? aTram : bTram);
            }
        }
        QVERIFY(tramPairs > 0);
    }

    // Four links at a signalised junction; the give-way west-east link crosses
    // only the south-north link: its response says it yields to that one link
    // (bit j counted from the right), the south-north row has it as a foe
    // without yielding to it.
    void fourLinkResponse()
    {
        SumoFixture f;
        f.centre = f.node(1, QPointF(0, 0), Node::Controlled);
        f.west = f.node(2, QPointF(-80, 0), Node::DeadEnd);
        f.east = f.node(3, QPointF(80, 0), Node::DeadEnd);
        f.south = f.node(4, QPointF(0, -80), Node::DeadEnd);
        f.north = f.node(5, QPointF(0, 80), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.centre, 1, 0);
        f.eastEdge = f.edge(f.centre, f.east, 1, 1);
        f.southEdge = f.edge(f.south, f.centre, 1, 1);
        f.northEdge = f.edge(f.centre, f.north, 1, 0);
        f.centre->makeConnections();
        Lane *west = f.westEdge->lane(0);
        Lane *south = f.southEdge->lane(0);
        const QList<QPair<Lane *, Lane *>> kept = {{west, f.eastEdge->lane(0)},
                                                   {west, f.southEdge->lane(1)},
                                                   {south, f.northEdge->lane(0)},
                                                   {f.eastEdge->lane(1), f.northEdge->lane(0)}};
        for (Connection *c : f.net.findChildren<Connection *>()) {
            bool keep = false;
            for (const auto &pair : kept)
                keep = keep || (c->from() == pair.first->stopline() && c->to() == pair.second->startline());
            if (!keep)
                delete c;
        }
        for (const auto &pair : kept) {
            if (!connectionBetween(pair.first, pair.second))
                f.connect(pair.first, pair.second);
        }
        Connection *westEast = connectionBetween(west, f.eastEdge->lane(0));
        Connection *southNorth = connectionBetween(south, f.northEdge->lane(0));
        westEast->setProperty("sumo_dir", QStringLiteral("s"));
        southNorth->setProperty("sumo_dir", QStringLiteral("s"));
        connectionBetween(west, f.southEdge->lane(1))->setProperty("sumo_dir", QStringLiteral("r"));
        connectionBetween(f.eastEdge->lane(1), f.northEdge->lane(0))
            ->setProperty("sumo_dir", QStringLiteral("r"));
        west->setGiveWay(true);
        SUMONetPrivate m(&f.net);
        const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
        const int n = junction->internalLanesCount();
        QCOMPARE(n, 4);
        int a = -1;
        int b = -1;
        for (int k = 0; k < n; ++k) {
            if (junction->connection(k)->netConnectionId() == westEast->id())
                a = k;
            if (junction->connection(k)->netConnectionId() == southNorth->id())
                b = k;
        }
        QVERIFY(a >= 0 && b >= 0);
        QString yields(n, QLatin1Char('0'));
        yields[n - 1 - b] = QLatin1Char('1');
        QCOMPARE(junction->request(a).at(0), yields);
        QCOMPARE(junction->request(a).at(1).at(n - 1 - b), QLatin1Char('1'));
        QCOMPARE(junction->request(b).at(0).at(n - 1 - a), QLatin1Char('0'));
        QCOMPARE(junction->request(b).at(1).at(n - 1 - a), QLatin1Char('1'));
        QCOMPARE(junction->connection(a)->state(), QStringLiteral("m"));
        QCOMPARE(junction->connection(b)->state(), QStringLiteral("M"));
    }
};

KAV_TEST(TestLegacySumoLinks)
#include "tst_links.moc"
