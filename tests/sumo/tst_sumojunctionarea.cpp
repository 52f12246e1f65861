// How far a junction of the SUMO model reaches into its arms: where lanes of
// two arms meeting at an acute angle overlap before their stop lines, the
// arms end further back, the movements run over what they gave up and the
// junction covers it; junctions whose arms do not overlap keep the model's
// geometry.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include "sumo/sumojunctionarea_p.h"

#include <QLineF>
#include <QtMath>
#include <QtTest>

using namespace SumoFixture;
using SUMOJunctionArea::Strip;
using SumoTest::Element;

namespace {

QPointF polar(double angle, double distance)
{
    const double a = qDegreesToRadians(angle);
    return QPointF(std::cos(a) * distance, std::sin(a) * distance);
}

// A priority junction at the origin: a main road of two lanes each way
// towards 0 and 180 degrees, and a side road of one lane each way at the
// given angle, whose lane towards the junction gives way; 100 m arms to
// dead ends, lane connections from every arm into every other.
struct ThreeArms
{
    Node *centre = nullptr;
    QList<Edge *> in;  // east, west, side
    QList<Edge *> out; // east, west, side
};

ThreeArms buildThreeArms(Network *net, double sideAngle)
{
    ThreeArms j;
    j.centre = addNode(net, QPointF(0, 0));
    const QList<QPair<double, int>> arms = {{0, 2}, {180, 2}, {sideAngle, 1}};
    for (const auto &arm : arms) {
        Node *end = addNode(net, polar(arm.first, 100), Node::DeadEnd);
        j.in << addRoad(net, end, j.centre, arm.second, 3.25);
        j.out << addRoad(net, j.centre, end, arm.second, 3.25);
    }
    for (Lane *lane : j.in.at(2)->lanes())
        lane->setGiveWay(true);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            if (a == b)
                continue;
            addConnection(net, j.in.at(a)->lane(0), j.out.at(b)->lane(0));
            if (a < 2 && b < 2)
                addConnection(net, j.in.at(a)->lane(1), j.out.at(b)->lane(1));
        }
    }
    return j;
}

// A lane of the model at the junction, running away from it.
Strip stripAt(const GeoPolyline &shape, double width, bool endsThere)
{
    QVector<QPointF> path = shape.points();
    if (endsThere)
        std::reverse(path.begin(), path.end());
    return SUMOJunctionArea::strip(path, width / 2);
}

// Every two normal lanes of different edges at the junction whose areas
// overlap in the SUMO model, as "lane / lane".
QStringList overlappingLanes(const SUMONetPrivate &model, const QString &junctionId)
{
    QList<QPair<QSharedPointer<SUMOLane>, Strip>> lanes;
    for (SUMOEdge *edge : model.edges) {
        if (edge->from() != junctionId && edge->to() != junctionId)
            continue;
        for (const QSharedPointer<SUMOLane> &lane : edge->lanes())
            lanes << qMakePair(lane, stripAt(lane->shape(), lane->width(),
                                             edge->to() == junctionId));
    }
    QStringList pairs;
    for (const auto &a : lanes) {
        for (const auto &b : lanes) {
            if (a.first->edge() != b.first->edge()
                && SUMOJunctionArea::reach(a.second, b.second) >= 0)
                pairs << a.first->id() + QStringLiteral(" / ") + b.first->id();
        }
    }
    return pairs;
}

// Points alike within a tenth of a millimetre: the arcs of turning paths
// are drawn through their centres.
bool near(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length() < 1e-4;
}

// The distance along a line of the foot of a point.
double along(const GeoPolyline &line, const QPointF &p)
{
    double d = qQNaN();
    line.pointOn(p, &d);
    return d;
}

} // namespace

class TestSUMOJunctionArea : public QObject
{
    Q_OBJECT
private slots:
    // The reach of one strip into another: crossing strips reach to the far
    // side of the crossing; strips side by side, meeting at a corner or
    // apart do not overlap; a strip overlapping another almost to its far
    // end is not cut for it.
    void reach_data()
    {
        QTest::addColumn<QVector<QPointF>>("a");
        QTest::addColumn<QVector<QPointF>>("b");
        QTest::addColumn<double>("reach");
        QTest::addColumn<double>("cut");
        // b crosses a at right angles 10 m out: a's cross-sections meet b's
        // area (2 m wide, narrowed by the tolerance) from 9.05 to 10.95 m.
        QTest::newRow("crossing") << QVector<QPointF>{{0, 0}, {50, 0}}
                                  << QVector<QPointF>{{10, -20}, {10, 20}} << 10.95 << 10.95;
        // At 45 degrees the cross-section of a (2 m wide) still touches b's
        // area up to 10 + (0.95 + 0.95 * sqrt 2) m.
        QTest::newRow("crossing at 45 degrees")
            << QVector<QPointF>{{0, 0}, {50, 0}} << QVector<QPointF>{{0, -10}, {30, 20}}
            << 10 + 0.95 + 0.95 * std::sqrt(2.0) << 10 + 0.95 + 0.95 * std::sqrt(2.0);
        QTest::newRow("side by side") << QVector<QPointF>{{0, 0}, {50, 0}}
                                      << QVector<QPointF>{{50, 2}, {0, 2}} << -1.0 << 0.0;
        // Square ends that meet at a corner only.
        QTest::newRow("corner") << QVector<QPointF>{{1, 0}, {50, 0}}
                                << QVector<QPointF>{{0, 1}, {0, 50}} << -1.0 << 0.0;
        QTest::newRow("apart") << QVector<QPointF>{{0, 0}, {50, 0}}
                               << QVector<QPointF>{{0, 5}, {50, 30}} << -1.0 << 0.0;
        // Lanes drawn over each other all along: no cut parts them.
        QTest::newRow("on top of each other") << QVector<QPointF>{{0, 0}, {50, 0}}
                                               << QVector<QPointF>{{50, 0.5}, {0, 0.5}} << 50.0
                                               << 0.0;
    }
    void reach()
    {
        QFETCH(QVector<QPointF>, a);
        QFETCH(QVector<QPointF>, b);
        QFETCH(double, reach);
        QFETCH(double, cut);
        const Strip stripA = SUMOJunctionArea::strip(a, 1);
        const Strip stripB = SUMOJunctionArea::strip(b, 1);
        const double found = SUMOJunctionArea::reach(stripA, stripB);
        QVERIFY2(qAbs(found - reach) < 1e-6, qPrintable(QString::number(found)));
        const double cutBack = SUMOJunctionArea::cutBack(stripA, {&stripB});
        QVERIFY2(qAbs(cutBack - cut) < 1e-6, qPrintable(QString::number(cutBack)));
    }

    // A side road at 140 degrees runs over the main road's lanes towards
    // 180 degrees before its stop line. In the SUMO model no two lanes of
    // the junction's arms overlap; each arm ends where its lanes stop
    // overlapping, the edge shorter by as much as its lanes; the junction
    // covers the lanes' new ends and the point where the side road's lane
    // crossed the main road's; every movement begins where its lane now
    // ends and ends where the lane it leads into now begins, and the side
    // road's movements give way to the main road's that now cross them.
    void acuteArmsEndWhereTheirLanesPart()
    {
        Network net;
        const ThreeArms j = buildThreeArms(&net, 140);
        Lane *side = j.in.at(2)->lane(0);
        Lane *westOut = j.out.at(1)->lane(0);
        const Strip sideStrip = stripAt(side->skeleton(), side->width(), true);
        const Strip westStrip = stripAt(westOut->skeleton(), westOut->width(), false);
        QVERIFY(SUMOJunctionArea::reach(sideStrip, westStrip) > 0);
        const QVector<QPointF> crossing =
            GeoPolyline(side->skeleton()).intersection(GeoPolyline(westOut->skeleton()));
        QCOMPARE(crossing.size(), 1);

        SUMONetPrivate model(&net);
        const QString id = idOf(j.centre);
        QCOMPARE(overlappingLanes(model, id), QStringList());

        SUMOJunction *junction = model.findJunction(id);
        QVERIFY(junction);
        const GeoShape outline = junction->shape();
        QVERIFY(outline.containsPoint(crossing.constFirst()));
        QVERIFY(!(outline == j.centre->shape()));

        for (int k = 0; k < 3; ++k) {
            for (Edge *edge : {j.in.at(k), j.out.at(k)}) {
                SUMOEdge *sumoEdge = model.edgeMap.value(edge);
                QVERIFY(sumoEdge);
                const bool towards = edge->end() == j.centre;
                const QList<QSharedPointer<SUMOLane>> lanes = sumoEdge->lanes();
                for (int l = 0; l < lanes.size(); ++l) {
                    const GeoPolyline drawn = edge->lane(l)->skeleton();
                    const GeoPolyline shape = lanes.at(l)->shape();
                    // The far end stays; the junction's end moves back along
                    // the lane, as far on every lane of the edge.
                    const QPointF far = towards ? drawn.constFirst() : drawn.constLast();
                    QVERIFY(near(towards ? shape.constFirst() : shape.constLast(), far));
                    const double cut = drawn.length() - shape.length();
                    QVERIFY(cut > -1e-9);
                    QVERIFY(qAbs(cut - (edge->lane(0)->skeleton().length()
                                        - lanes.at(0)->shape().length()))
                            < 1e-6);
                    QVERIFY(qAbs(lanes.at(l)->length() - shape.length()) < 1e-6);
                    const QPointF near = towards ? shape.constLast() : shape.constFirst();
                    QVERIFY(outline.containsPoint(near + (QPointF(0, 0) - near) * 0.01));
                }
                QVERIFY(qAbs(sumoEdge->shape().length() - lanes.at(0)->shape().length()) < 1e-6);
            }
        }
        // The side road and the main road's arm towards 180 degrees gave up
        // some of their length; the arm opposite did not.
        auto cutOf = [&model](Edge *edge) {
            return edge->lane(0)->skeleton().length()
                   - model.edgeMap.value(edge)->firstLane()->shape().length();
        };
        QVERIFY(cutOf(j.in.at(2)) > 1);
        QVERIFY(cutOf(j.out.at(1)) > 1);
        QVERIFY(qAbs(cutOf(j.in.at(0))) < 1e-9);
        QVERIFY(qAbs(cutOf(j.out.at(0))) < 1e-9);

        for (int i = 0; i < junction->connectionsCount(); ++i) {
            SUMOConnection *link = junction->connection(i);
            QVERIFY(link && link->via());
            QSharedPointer<SUMOLane> last = link->via();
            QVERIFY(near(last->shape().constFirst(), link->from()->shape().constLast()));
            if (last->linkedLane())
                last = last->linkedLane();
            QVERIFY(near(last->shape().constLast(), link->to()->shape().constFirst()));
        }

        // Both movements from the side road give way to the main road's
        // movement into the lane the side road's lane ran over.
        const Element e = junctionElement(junction);
        QList<SUMOConnection *> links;
        for (int i = 0; i < junction->connectionsCount(); ++i)
            links << junction->connection(i);
        const QString sideId = idOf(j.in.at(2));
        SUMOEdge *eastIn = model.edgeMap.value(j.in.at(0));
        const QSharedPointer<SUMOLane> crossed = model.edgeMap.value(j.out.at(1))->firstLane();
        int checked = 0;
        for (int a = 0; a < links.size(); ++a) {
            if (links.at(a)->fromEdge()->id() != sideId)
                continue;
            const QString response = e.children.at(a).value("response");
            for (int b = 0; b < links.size(); ++b) {
                if (links.at(b)->fromEdge() != eastIn || links.at(b)->to() != crossed)
                    continue;
                QCOMPARE(response.at(response.size() - 1 - b), QLatin1Char('1'));
                ++checked;
            }
        }
        QCOMPARE(checked, 2);
    }

    // A detector and a stop keep their places on lanes whose junction end
    // moved back: measured from the lane's start, which moved back too for
    // a lane leaving the junction; a detector on what the junction took
    // stays at the lane's end.
    void detectorsAndStopsOnShortenedLanes()
    {
        Network net;
        const ThreeArms j = buildThreeArms(&net, 140);
        Edge *westOut = j.out.at(1);
        Edge *sideIn = j.in.at(2);
        Detector *onWest = addDetector(&net, westOut->lane(0), 40);
        Detector *nearStop =
            addDetector(&net, sideIn->lane(0), sideIn->lane(0)->skeleton().length() - 1);
        PtStop *stop = addStop(&net, westOut->lane(1), QStringLiteral("Stop"), 50);

        SUMONetPrivate model(&net);
        SUMOEdge *west = model.edgeMap.value(westOut);
        SUMOEdge *side = model.edgeMap.value(sideIn);
        const double westCut =
            westOut->lane(0)->skeleton().length() - west->firstLane()->shape().length();
        QVERIFY(westCut > 1);

        QHash<QString, SUMODetector *> byId;
        for (SUMODetector *detector : model.detectors)
            byId.insert(detector->id(), detector);
        SUMODetector *west40 = byId.value(idOf(onWest));
        QVERIFY(west40);
        QCOMPARE(west40->lane(), west->firstLane());
        const double drawnAt = along(westOut->lane(0)->skeleton(), onWest->pos());
        QVERIFY(qAbs(west40->pos() - (drawnAt - westCut)) < 1e-6);
        SUMODetector *atEnd = byId.value(idOf(nearStop));
        QVERIFY(atEnd);
        QCOMPARE(atEnd->lane(), side->firstLane());
        QVERIFY(along(sideIn->lane(0)->skeleton(), nearStop->pos()) > side->firstLane()->length());
        QVERIFY(qAbs(atEnd->pos() - side->firstLane()->length()) < 1e-6);

        QCOMPARE(model.busStops.size(), 1);
        SUMOBusStop *sumoStop = model.busStops.constFirst();
        QCOMPARE(sumoStop->lane(), west->lanes().at(1));
        const double stopAt = along(westOut->lane(1)->skeleton(), stop->pos());
        QVERIFY(qAbs(sumoStop->lanePos() - (stopAt - westCut)) < 1e-6);
    }

    // Arms at right angles whose stop lines lie as far out as the widest
    // road do not overlap: the SUMO model keeps the lanes, movements and
    // junction outline the model draws.
    void armsAtRightAnglesKeepTheirGeometry()
    {
        Network net;
        const ThreeArms j = buildThreeArms(&net, 90);
        SUMONetPrivate model(&net);
        QCOMPARE(model.findJunction(idOf(j.centre))->shape(), j.centre->shape());
        for (Edge *edge : j.in + j.out) {
            const QList<QSharedPointer<SUMOLane>> lanes = model.edgeMap.value(edge)->lanes();
            for (int l = 0; l < lanes.size(); ++l)
                QCOMPARE(lanes.at(l)->shape(), edge->lane(l)->skeleton());
        }
        for (auto it = model.connectionLanes.cbegin(); it != model.connectionLanes.cend(); ++it) {
            const GeoPolyline skeleton = it.key()->skeleton();
            const GeoPolyline shape = it.value()->shape();
            if (!it.value()->linkedLane())
                QVERIFY(near(shape.constLast(), skeleton.constLast()));
            else
                QVERIFY(near(shape.constFirst(), skeleton.constFirst()));
        }
    }
};

KAV_TEST(TestSUMOJunctionArea)
#include "tst_sumojunctionarea.moc"
