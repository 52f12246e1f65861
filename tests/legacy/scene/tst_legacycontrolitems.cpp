// The legacy control and demand items: routes, detectors, stops and
// emergency detectors, their drags and their drawing.
#include "legacyscenefixture.h"
#include "testregistry.h"

#include "legacy/scene/detectorsg.h"
#include "legacy/scene/polygonobjectg.h"
#include "legacy/scene/ptstopg.h"
#include "legacy/scene/routeg.h"
#include "legacy/scene/signalgroupg.h"
#include "legacy/scene/walkingareag.h"

#include "legacy/control/detector.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/crosswalk.h"

#include <QSignalSpy>
#include <QtTest>

using namespace LegacySceneTest;

namespace {

// Two dead ends and a junction between them, one lane each way.
struct Road
{
    // Lays the nodes 80 m apart along the x axis. The connections of b are made once both edges
    // exist, and the geometry is updated last, so a test can read lanes, stop lines and items
    // straight away.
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
    // Plain pointers into the network of the SceneNet passed in; Road deletes nothing, so that
    // SceneNet has to be declared first and outlive it.
    Node *a;
    Node *b;
    Node *c;
    Edge *first;
    Edge *second;
};

} // namespace

// Builds a small road for each test, adds control objects to the network and checks the graphics
// items that the network makes for them. Changes go both ways: moving an item must write the model
// object's distance or position, and a changed model object must show in the item's shape once
// forceUpdateGeometry has run. That call therefore stands between adding an object and reading its
// item. The signal group is the exception, as its item is made by hand.
class TestLegacyControlItems : public QObject
{
    Q_OBJECT

private slots:
    void colours()
    {
        // Values are written as 0xAARRGGBB, so 0x7F2282FF is about half opaque and 0xFFF6FB00
        // fully opaque.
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
        // rgba() keeps the alpha byte, while rgb() would report each colour as opaque. The row
        // name tells which constant differs.
        for (const auto &row : table)
            QVERIFY2(row.colour.rgba() == row.argb, row.name);
    }

    // Changing the selection of a route raises its item to 0.1 above the z value of the routes
    // layer and puts the item raised before back to 0, so one route at a time stands out.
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
        // The arrow is a triangle, and it is there only after the geometry update.
        QCOMPARE(items.first()->arrow().size(), 3);
        const double z = s.net->layer(Kavrelg::layerRoutes)->zValue();
        for (Routeg *chosen : {items.at(1), items.at(2), items.at(1)}) {
            // Flips the current state, because setSelected with the state an item already has
            // changes nothing and would raise nothing.
            const bool select = !chosen->isSelected();
            chosen->setSelected(select);
            // Checks the other items too: raising one without lowering the last would leave two at
            // the front.
            for (Routeg *item : items)
                QCOMPARE(item->zValue(), item == chosen ? z + 0.1 : 0.0);
        }
        // Deselecting brings it to the front too.
        items.at(1)->setSelected(false);
        QCOMPARE(items.at(1)->zValue(), z + 0.1);
        QCOMPARE(items.at(2)->zValue(), 0.0);
    }

    // Moving the item projects the target onto the lane and stores the distance along it. The 4 m
    // sideways offset of the target is not kept, so the item ends where the detector itself is.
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
        // Works out the expected distance on the lane's skeleton before the move, from the same
        // target point.
        lane->skeleton().pointOn(at(30, 4), &expected, true);
        item->setPos(at(30, 4));
        QVERIFY2(qAbs(detector->distance() - expected) < 0.01,
                 qPrintable(QString::number(detector->distance())));
        // Item and model have to agree to within 1 cm after the drag, so the item does not stay at
        // the raw pointer position.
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
        // The targets lie on opposite sides of the road, 30 m one way and 25 m the other, yet both
        // are projected onto the same edge line.
        for (const QPointF &target : {at(40, 30), at(20, -25)}) {
            double expected = 0;
            edge.pointOn(target, &expected, true);
            item->setPos(target);
            QVERIFY2(qAbs(stop->distance() - expected) < 0.01,
                     qPrintable(QString::number(stop->distance())));
        }
        renderItem(item);
    }

    // Gives the detector a sector of 40 m radius and 60 degrees, then checks its outline in metres
    // and what a drag writes back.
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
        // Bounds in metres, not in scene degrees. The upper one is the 40 m radius plus 2 m; a
        // full circle of that radius would be 80 m wide and fail.
        QVERIFY(metric.width() > 19 && metric.width() < 42);
        // A drag stores the position and reports no change.
        QSignalSpy dirty(detector, &NetObject::dirty);
        item->setPos(at(70, 5));
        QCOMPARE(detector->pos(), at(70, 5));
        QCOMPARE(dirty.count(), 0);
    }

    // A walking area takes its bounding rectangle from its outline and its connectors, and has two
    // separate edit modes: one shows connection markers, the other vertex markers. Each mode is
    // switched off again and the connection markers are checked to be gone.
    void walkingAreaConnectors()
    {
        SceneNet s;
        Road road(s);
        auto *area = new WalkingArea();
        s.net->addItem(area, 0);
        // The first point is repeated at the end to close the ring.
        area->setShape(GeoShape({at(76, 4), at(84, 4), at(84, 10), at(76, 10), at(76, 4)}));
        // A crosswalk without lanes has no connector point.
        auto *loose = new CrossWalk();
        s.net->addItem(loose, 0);
        area->addCrossWalk(loose, road.first->lane(0), true);
        s.net->forceUpdateGeometry();
        WalkingAreag *item = s.item<WalkingAreag>(area);
        QVERIFY(item);
        QVERIFY(item->connectors().isEmpty());
        // Kept as a value from before the stop line is added, so the widened rectangle can be
        // compared with it further down.
        const QRectF outline = item->shape().boundingRect();
        QCOMPARE(item->boundingRect(), outline);
        // A stop line's connector widens it.
        Stopline *line = road.first->lane(0)->stopline();
        area->addStopline(line);
        s.net->forceUpdateGeometry();
        QCOMPARE(item->connectors().size(), 1);
        const QPointF connector = item->connectors().first();
        // The connector lies outside the outline, so a rectangle taken from the outline alone
        // would cut it off.
        QVERIFY(!outline.contains(connector));
        QVERIFY(item->boundingRect().contains(outline));
        QVERIFY(item->boundingRect().contains(connector));
        // Connection editing: a marker for the area and one per item.
        item->setConnectionsEdit(true);
        // The area has two items by now, but the crosswalk without a connector gets no marker: one
        // for the area and one for the stop line make 2.
        QCOMPARE(item->itemMarkers().size(), 2);
        const QVariantMap map = item->itemMarkers().at(1)->map;
        QCOMPARE(map.value("walkingarea").value<QObject *>(), area);
        // Items keep the order they were added in: index 0 is the crosswalk and index 1 the stop
        // line, to which the second marker belongs.
        QCOMPARE(map.value("wa_item").value<WalkingArea::Item *>(), area->items().at(1));
        item->setConnectionsEdit(false);
        QVERIFY(item->itemMarkers().isEmpty());
        // The outline edited by vertex: the point where the document puts it.
        item->setEdit(true);
        QVERIFY(!item->markers().isEmpty());
        item->markers().first()->setPos(at(75, 3));
        QCOMPARE(area->shape().at(0), documentPoint(at(75, 3)));
        item->setEdit(false);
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
        // Radius and angles are left at their defaults, and the item still needs a bounding
        // rectangle that is not empty.
        s.net->addItem(emergency, 0);
        auto *polygon = new PolygonObject();
        // Eight digits are read by QColor as #AARRGGBB, here a half transparent red.
        polygon->setBackgroundColor(QStringLiteral("#80FF0000"));
        polygon->setBorderColor(QStringLiteral("#0000FF"));
        polygon->setShape(GeoShape({at(0, 20), at(30, 20), at(30, 40), at(0, 20)}));
        s.net->addItem(polygon, 0);
        s.net->forceUpdateGeometry();
        // Installed after the network is built, so only messages from drawing and from changes of
        // selection or colour count.
        MessageLog log;
        for (NetObject *obj : QList<NetObject *>{route, detector, stop, emergency, polygon}) {
            GenericGraphicsItem *item = s.net->object2item(obj);
            QVERIFY(item);
            QVERIFY(!item->boundingRect().isEmpty());
            renderItem(item);
            // Draws each item three times, plain, selected and with a colour of its own, since
            // each state may take another path through paint.
            item->setSelected(true);
            renderItem(item);
            item->setColor(Qt::green);
            renderItem(item);
            item->resetColor();
        }
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    }

    // A signal-group item is selectable but has no extent and draws nothing;
    // the scene network makes none for a signal group.
    void signalGroupItem()
    {
        SceneNet s;
        Road road(s);
        auto *granule = new Granule();
        s.net->addItem(granule, 0);
        auto *group = new SignalGroup(granule);
        // Guards the call to first() below, which must not be made on an empty list.
        QVERIFY(!road.b->connections().isEmpty());
        group->addConnection(road.b->connections().first());
        s.net->forceUpdateGeometry();
        QVERIFY(!s.net->object2item(group));

        // The network makes no item for the group, so the test creates this one, hangs it on a
        // layer and has to delete it itself.
        auto *item = new SignalGroupg(group, s.net->layer(Kavrelg::layerConnections));
        // 0x402 is ItemIsSelectable (0x2) plus ItemHasNoContents (0x400).
        QCOMPARE(item->flags(), QGraphicsItem::GraphicsItemFlags(0x402));
        QCOMPARE(item->type(), int(QGraphicsItem::UserType) + 17);
        // QGraphicsItem::UserType is 65536, and adding 17 gives 65553.
        QCOMPARE(int(SignalGroupg::Type), 65553);
        QVERIFY(item->boundingRect().isNull());
        QVERIFY(!item->networkObject());
        item->objectChanged();
        QVERIFY(item->boundingRect().isNull());
        item->setSelected(true);
        QVERIFY(item->isSelected());
        QVERIFY(s.scene.selectedItems().contains(item));
        // Nothing reaches the image.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&image);
            QStyleOptionGraphicsItem option;
            item->paint(&painter, &option, nullptr);
        }
        QImage blank(16, 16, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        QCOMPARE(image, blank);
        item->setSelected(false);
        QVERIFY(s.scene.selectedItems().isEmpty());
        delete item;
    }
};

KAV_TEST(TestLegacyControlItems)
#include "tst_legacycontrolitems.moc"
