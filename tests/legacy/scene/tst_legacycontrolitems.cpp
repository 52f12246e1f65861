// The legacy control and demand items: routes, detectors, stops and
// emergency detectors, their drags and their drawing.
#include "legacyscenefixture.h"
#include "testregistry.h"

#include "legacy/scene/detectorsg.h"
#include "legacy/scene/ptstopg.h"
#include "legacy/scene/routeg.h"

#include "legacy/control/detector.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"

#include <QSignalSpy>
#include <QtTest>

using namespace LegacySceneTest;

namespace {

// Two dead ends and a junction between them, one lane each way.
struct Road
{
    explicit Road(SceneNet &s)
    {
        a = addNode(*s.net, 0, 0, Node::DeadEnd);
        b = addNode(*s.net, 80, 0, Node::Junction);
        c = addNode(*s.net, 160, 0, Node::DeadEnd);
        first = addEdge(*s.net, a, b, 1, 1);
        second = addEdge(*s.net, b, c, 1, 1);
        b->makeConnections();
        s.net->forceUpdateGeometry();
    }
    Node *a;
    Node *b;
    Node *c;
    Edge *first;
    Edge *second;
};

} // namespace

class TestLegacyControlItems : public QObject
{
    Q_OBJECT

private slots:
    void colours()
    {
        const struct
        {
            const char *name;
            QColor colour;
            QRgb argb;
        } table[] = {
            {"Routeg::routeColor", Routeg::routeColor, 0x7F2282FF},
            {"Routeg::selectedRouteColor", Routeg::selectedRouteColor, 0xFFF6FB00},
            {"Detectorg::color", Detectorg::color, 0xFF72BCD2},
            {"Detectorg::selectedColor", Detectorg::selectedColor, 0xFFFFF308},
            {"DetectorGroupg::color", DetectorGroupg::color, 0xFF474ED2},
            {"DetectorGroupg::selectedColor", DetectorGroupg::selectedColor, 0xFFEFFF3E},
            {"CompositeDetectorg::color", CompositeDetectorg::color, 0xFF474ED2},
            {"CompositeDetectorg::selectedColor", CompositeDetectorg::selectedColor, 0xFFEFFF3E},
            {"PtStopg::color", PtStopg::color, 0x7F59B7ED},
            {"PtStopg::selectedColor", PtStopg::selectedColor, 0xFFFFF308},
            {"PriorityDetectorg::color", PriorityDetectorg::color, 0x7F694DE6},
            {"PriorityDetectorg::selectedColor", PriorityDetectorg::selectedColor, 0xFFF6FB00},
            {"EmergencyDetectorg::color", EmergencyDetectorg::color, 0x20FF1010},
            {"EmergencyDetectorg::selectedColor", EmergencyDetectorg::selectedColor, 0x20FFF308},
        };
        for (const auto &row : table)
            QVERIFY2(row.colour.rgba() == row.argb, row.name);
    }

    void routesComeToTheFront()
    {
        SceneNet s;
        Road road(s);
        QList<Routeg *> items;
        for (int i = 0; i < 3; ++i) {
            auto *route = new Route();
            route->addEdge(road.first, true);
            route->addEdge(road.second, true);
            s.net->addItem(route, 0);
            items.append(s.item<Routeg>(route));
            QVERIFY(items.last());
        }
        s.net->forceUpdateGeometry();
        QCOMPARE(items.first()->arrow().size(), 3);
        const double z = s.net->layer(Kavrelg::layerRoutes)->zValue();
        for (Routeg *chosen : {items.at(1), items.at(2), items.at(1)}) {
            const bool select = !chosen->isSelected();
            chosen->setSelected(select);
            for (Routeg *item : items)
                QCOMPARE(item->zValue(), item == chosen ? z + 0.1 : 0.0);
        }
        // Deselecting brings it to the front too.
        items.at(1)->setSelected(false);
        QCOMPARE(items.at(1)->zValue(), z + 0.1);
        QCOMPARE(items.at(2)->zValue(), 0.0);
    }

    void detectorDragWritesDistance()
    {
        SceneNet s;
        Road road(s);
        Lane *lane = road.first->lane(0);
        auto *detector = new Detector(lane);
        detector->setDistance(10);
        s.net->addItem(detector, 0);
        s.net->forceUpdateGeometry();
        Detectorg *item = s.item<Detectorg>(detector);
        QVERIFY(item);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        double expected = 0;
        lane->skeleton().pointOn(at(30, 4), &expected, true);
        item->setPos(at(30, 4));
        QVERIFY2(qAbs(detector->distance() - expected) < 0.01,
                 qPrintable(QString::number(detector->distance())));
        QVERIFY(RoadFixture::metres(item->pos(), detector->pos()) < 0.01);
    }

    void stopSnapsToLaneEdge()
    {
        SceneNet s;
        Road road(s);
        Lane *lane = road.first->lane(0);
        auto *stop = new PtStop(lane);
        s.net->addItem(stop, 0);
        s.net->forceUpdateGeometry();
        PtStopg *item = s.item<PtStopg>(stop);
        QVERIFY(item);
        // Wherever the pointer is, the stop lands on the lane's outer edge.
        const GeoPolyline edge = lane->fullSkeleton().parallel(-lane->width() * 0.5, true);
        for (const QPointF &target : {at(40, 30), at(20, -25)}) {
            double expected = 0;
            edge.pointOn(target, &expected, true);
            item->setPos(target);
            QVERIFY2(qAbs(stop->distance() - expected) < 0.01,
                     qPrintable(QString::number(stop->distance())));
        }
        renderItem(item);
    }

    void emergencyDetector()
    {
        SceneNet s;
        Road road(s);
        auto *detector = new EmergencyDetector(road.b);
        detector->setPos(road.b->pos());
        detector->setRadius(40);
        detector->setDirectionAngle(30);
        detector->setSweepAngle(60);
        s.net->addItem(detector, 0);
        s.net->forceUpdateGeometry();
        EmergencyDetectorg *item = s.item<EmergencyDetectorg>(detector);
        QVERIFY(item);
        // The sector and the 2 m circle around its centre: one outline.
        QCOMPARE(item->shape().toSubpathPolygons().size(), 1);
        const QRectF metric = geoToXY(item->sceneBoundingRect());
        QVERIFY(metric.width() > 19 && metric.width() < 42);
        // A drag stores the position and reports no change.
        QSignalSpy dirty(detector, &NetObject::dirty);
        item->setPos(at(70, 5));
        QCOMPARE(detector->pos(), at(70, 5));
        QCOMPARE(dirty.count(), 0);
    }

    void everyControlItemRendersQuietly()
    {
        SceneNet s;
        Road road(s);
        auto *route = new Route();
        route->addEdge(road.first, true);
        route->addEdge(road.second, true);
        s.net->addItem(route, 0);
        auto *detector = new Detector(road.first->lane(0));
        detector->setDistance(20);
        s.net->addItem(detector, 0);
        auto *stop = new PtStop(road.second->lane(0));
        s.net->addItem(stop, 0);
        auto *emergency = new EmergencyDetector(road.b);
        emergency->setPos(road.b->pos());
        s.net->addItem(emergency, 0);
        s.net->forceUpdateGeometry();
        MessageLog log;
        for (NetObject *obj : QList<NetObject *>{route, detector, stop, emergency}) {
            GenericGraphicsItem *item = s.net->object2item(obj);
            QVERIFY(item);
            QVERIFY(!item->boundingRect().isEmpty());
            renderItem(item);
            item->setSelected(true);
            renderItem(item);
            item->setColor(Qt::green);
            renderItem(item);
            item->resetColor();
        }
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    }
};

KAV_TEST(TestLegacyControlItems)
#include "tst_legacycontrolitems.moc"
