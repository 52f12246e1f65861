// Colours and type ids of every item class; walking-area, route, detector,
// zone, polygon and stop items on the sample document and small fixtures.
#include "../road/roadfixtures.h"
#include "testhostview.h"
#include "testregistry.h"

#include "connectiong.h"
#include "connectionline.h"
#include "crosswalkg.h"
#include "detectorsg.h"
#include "dragdropmarker.h"
#include "edgeg.h"
#include "laneg.h"
#include "layer.h"
#include "networkg.h"
#include "nodeg.h"
#include "polygonobjectg.h"
#include "routeg.h"
#include "stoplineg.h"
#include "tazg.h"
#include "walkingareag.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/taz.h"
#include "geometry/geoutil.h"
#include "model/polygonobject.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace Kavrelga;
using namespace RoadTest;

namespace {

// The directory macro has to expand to a string literal, because it is joined to the path at
// compile time.
const QString sample = QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml");

// The search goes through the whole object tree below the network. Tests call first() on the
// result, so the sample must hold at least one object of each type asked for.
template <class T> QList<T *> objectsOf(Networkg &net)
{
    return net.findChildren<T *>();
}

// Gives null both when the object has no item and when its item is of another class, so a single
// check in the test covers the two cases.
template <class T> T *itemOf(Networkg &net, Kavrela::NetObject *obj)
{
    return dynamic_cast<T *>(net.object2item(obj));
}

} // namespace

// Holds colours and type ids as plain numbers, so that a change to a constant in an item class
// shows up here even when the drawing still looks plausible.
class TestItemColours : public QObject
{
    Q_OBJECT

private slots:
    void colours_data()
    {
        QTest::addColumn<QColor>("colour");
        // The value is written as alpha, red, green, blue. 0x7FA0A0A4, for example, has alpha 127
        // of 255 and is about half transparent, with grey A0A0A4.
        QTest::addColumn<uint>("argb");
        QTest::newRow("EdgeGroupg::markerColor") << EdgeGroupg::markerColor << 0xFFFF0000u;
        QTest::newRow("Nodeg::junctionColor") << Nodeg::junctionColor << 0x7FA0A0A4u;
        QTest::newRow("Nodeg::junctionSelectedColor") << Nodeg::junctionSelectedColor << 0x7F00FF00u;
        QTest::newRow("Nodeg::markerColor") << Nodeg::markerColor << 0xFFFF0000u;
        QTest::newRow("Nodeg::nodeColor") << Nodeg::nodeColor << 0xFFA0A0A4u;
        QTest::newRow("Nodeg::nodeSelectedColor") << Nodeg::nodeSelectedColor << 0xFF00FF00u;
        QTest::newRow("Edgeg::markerColor") << Edgeg::markerColor << 0xFFFF0000u;
        QTest::newRow("Laneg::markerColor") << Laneg::markerColor << 0xFFFF0000u;
        QTest::newRow("Laneg::roadColor") << Laneg::roadColor << 0x7F000000u;
        QTest::newRow("Laneg::sidewalkColor") << Laneg::sidewalkColor << 0x7FC0C0C0u;
        QTest::newRow("Laneg::splitlaneColor") << Laneg::splitlaneColor << 0x7FFF0000u;
        QTest::newRow("CrossWalkg::color") << CrossWalkg::color << 0x8F808080u;
        QTest::newRow("Routeg::routeColor") << Routeg::routeColor << 0x7F2282FFu;
        QTest::newRow("Routeg::selectedRouteColor") << Routeg::selectedRouteColor << 0xFFF6FB00u;
        QTest::newRow("Detectorg::color") << Detectorg::color << 0xFF72BCD2u;
        QTest::newRow("Detectorg::selectedColor") << Detectorg::selectedColor << 0xFFFFF308u;
        QTest::newRow("DetectorGroupg::color") << DetectorGroupg::color << 0xFF474ED2u;
        QTest::newRow("DetectorGroupg::selectedColor") << DetectorGroupg::selectedColor << 0xFFEFFF3Eu;
        QTest::newRow("CompositeDetectorg::color") << CompositeDetectorg::color << 0xFF474ED2u;
        QTest::newRow("CompositeDetectorg::selectedColor")
            << CompositeDetectorg::selectedColor << 0xFFEFFF3Eu;
        QTest::newRow("Tazg::selectedTazColor") << Tazg::selectedTazColor << 0xFFF6FB00u;
        QTest::newRow("Tazg::tazColor") << Tazg::tazColor << 0xFF1DECE5u;
        QTest::newRow("PtStopg::color") << PtStopg::color << 0x7F59B7EDu;
        QTest::newRow("PtStopg::selectedColor") << PtStopg::selectedColor << 0xFFFFF308u;
        QTest::newRow("EmergencyDetectorg::color") << EmergencyDetectorg::color << 0x20FF1010u;
        QTest::newRow("EmergencyDetectorg::selectedColor")
            << EmergencyDetectorg::selectedColor << 0x20FFF308u;
        QTest::newRow("WalkingAreag::color") << WalkingAreag::color << 0x7FC0C0C0u;
        QTest::newRow("WalkingAreag::selectedColor") << WalkingAreag::selectedColor << 0x7F00FF00u;
    }

    void colours()
    {
        QFETCH(QColor, colour);
        QFETCH(uint, argb);
        // rgba() keeps the alpha byte. rgb() would report each colour as opaque and hide a changed
        // transparency.
        QCOMPARE(colour.rgba(), QRgb(argb));
    }

    // Qt reserves the type values below QGraphicsItem::UserType, which is 65536, so these ids
    // start one above it and Tazg is UserType + 24. They have to differ from each other, since
    // qgraphicsitem_cast tells classes apart by this number.
    void typeIds()
    {
        QCOMPARE(int(CompositeDetectorg::Type), 65537);
        QCOMPARE(int(Connectiong::Type), 65538);
        QCOMPARE(int(CrossWalkg::Type), 65539);
        QCOMPARE(int(Detectorg::Type), 65540);
        QCOMPARE(int(DetectorGroupg::Type), 65541);
        QCOMPARE(int(Marking::Type), 65542);
        QCOMPARE(int(Edgeg::Type), 65543);
        QCOMPARE(int(Laneg::Type), 65545);
        QCOMPARE(int(Nodeg::Type), 65548);
        QCOMPARE(int(PolygonObjectg::Type), 65549);
        QCOMPARE(int(PtStopg::Type), 65550);
        QCOMPARE(int(Routeg::Type), 65552);
        QCOMPARE(int(SignalGroupg::Type), 65553);
        QCOMPARE(int(Stoplineg::Type), 65555);
        QCOMPARE(int(EmergencyDetectorg::Type), 65557);
        QCOMPARE(int(WalkingAreag::Type), 65558);
        QCOMPARE(int(EdgeGroupg::Type), 65559);
        QCOMPARE(int(Tazg::Type), 65560);
    }
};

// Works mostly on the sample document, where item positions are geographic while the model counts
// in metres, hence the conversions through geoUtil(). Many slots drive an item the way a user
// would, by moving, selecting or editing it, and then look at the model object behind it.
class TestDemandItems : public QObject
{
    Q_OBJECT

private slots:
    void everyClassHasItsLayer()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        struct Row
        {
            const char *cls;
            QString layer;
        };
        // The class name is matched exactly and doubles as the failure message, so a row names the
        // class that has no item.
        const Row rows[] = {{"Kavrela::Route", Networkg::layerRoutes},
                            {"Kavrela::Taz", Networkg::layerTaz},
                            {"Kavrela::WalkingArea", Networkg::layerCrosswalks},
                            {"Kavrela::Detector", Networkg::layerDetectors},
                            {"Kavrela::PtStop", Networkg::layerPtStops}};
        for (const Row &row : rows) {
            // Without this flag a class absent from the sample would pass unnoticed, as the inner
            // loop would check nothing.
            bool found = false;
            for (Kavrela::NetObject *obj : net.findChildren<Kavrela::NetObject *>()) {
                if (qstrcmp(obj->metaObject()->className(), row.cls) != 0)
                    continue;
                found = true;
                QVERIFY2(net.object2item(obj), row.cls);
                QCOMPARE(Networkg::layerOf(net.object2item(obj)), net.layer(row.layer));
            }
            QVERIFY2(found, row.cls);
        }
    }

    void routeArrow()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        Kavrela::Route *route = objectsOf<Kavrela::Route>(net).first();
        auto *item = itemOf<Routeg>(net, route);
        QVERIFY(item);
        Kavrela::GeoUtil *geo = net.geoUtil();
        const Kavrela::GeoPolyline s = route->skeleton();
        const double len = s.length();
        // The head takes the last 9 m of a long route, so more than 20 m leaves plenty of body in
        // front of it.
        QVERIFY(len > 20);
        // Turns a distance along the route and an offset to the side, both in metres, into a point
        // in scene coordinates, the system in which shape() answers.
        auto at = [&](double d, double side) {
            QPointF p;
            const QLineF seg = s.lineAtDistance(d, true, &p);
            QLineF normal = seg.normalVector();
            normal.setLength(1);
            return geo->xyToGeo(p + (normal.p2() - normal.p1()) * side);
        };
        // The probes sit around the head, whose base is 9 m before the end. At 9.5 m the body
        // reaches 1 m to the side, so 1.5 is outside. At 8.9 m the head reaches 3 * 8.9 / 9, about
        // 2.97 m, so 2.5 is inside. At 0.5 m it has narrowed to about 0.17 m, so 1.0 is outside.
        const QPainterPath path = item->shape();
        QVERIFY(path.contains(at(len - 9.5, 0)));
        QVERIFY(!path.contains(at(len - 9.5, 1.5)));
        QVERIFY(path.contains(at(len - 8.9, 2.5)));
        QVERIFY(path.contains(at(len - 0.5, 0)));
        QVERIFY(!path.contains(at(len - 0.5, 1.0)));

        // Chevrons after selection; the marker edit with numbered markers.
        QVERIFY(item->highlight().isEmpty());
        item->setSelected(true);
        QVERIFY(!item->highlight().isEmpty());
        QVERIFY(item->zValue() > net.layer(Networkg::layerRoutes)->zValue());
        item->setEdit(true);
        // There is one marker for each control edge. The caption shown counts from 1, while the
        // index used to address the edge counts from 0.
        QCOMPARE(item->controlMarkers().size(), route->controlEdges().size());
        for (int i = 0; i < item->controlMarkers().size(); ++i) {
            QCOMPARE(item->controlMarkers().at(i)->map.value("caption").toInt(), i + 1);
            QCOMPARE(item->controlMarkers().at(i)->map.value("index").toInt(), i);
        }
        QVERIFY(item->endMarker());
        // The end marker's index is one past the last control edge, the place where a further edge
        // would go. It has no caption because it stands for no edge yet.
        QCOMPARE(item->endMarker()->map.value("index").toInt(), route->controlEdges().size());
        QVERIFY(!item->endMarker()->map.contains("caption"));
        // Removing the first control edge renumbers; each keeps its edge.
        QObject *secondEdge = item->controlMarkers().at(1)->map.value("edge").value<QObject *>();
        route->removeControlEdge(0);
        // The refresh is called directly with the low sixteen flag bits set, so the test need not
        // wait for the change to arrive by itself.
        item->objectChanged(0xFFFF);
        QCOMPARE(item->controlMarkers().size(), route->controlEdges().size());
        QCOMPARE(item->controlMarkers().at(0)->map.value("caption").toInt(), 1);
        QVERIFY(item->controlMarkers().at(0)->map.value("edge").value<QObject *>() != secondEdge);
        QCOMPARE(item->endMarker()->map.value("index").toInt(), route->controlEdges().size());
        item->setEdit(false);
        QVERIFY(!item->endMarker());
    }

    void zoneConnectors()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        Kavrela::Taz *zone = objectsOf<Kavrela::Taz>(net).first();
        auto *item = dynamic_cast<Tazg *>(net.object2item(zone));
        QVERIFY(item);
        const QList<Edge *> edges = zone->edges();
        Edge *source = nullptr;
        Edge *sink = nullptr;
        // Picks the first source edge and the first edge that is not a source. The nested
        // conditions keep an edge already found, so later ones do not replace it.
        for (Edge *e : edges) {
            if (zone->edgeData(e)->source)
                source = source ? source : e;
            else
                sink = sink ? sink : e;
        }
        QVERIFY(source && sink);
        ConnectionLine *out = item->connectorLine(source);
        ConnectionLine *in = item->connectorLine(sink);
        QVERIFY(out && in);
        // The line of a source edge lies under the disc and starts at it. The line of a sink lies
        // over the disc and ends at it.
        QVERIFY(out->zValue() < item->zValue());
        QVERIFY(in->zValue() > item->zValue());
        QCOMPARE(out->points().first(), item->pos());
        QCOMPARE(in->points().last(), item->pos());

        // With this off, a line shows while the zone is selected or its connections are edited,
        // and the steps below walk through both cases.
        item->setConnectorsAlwaysVisible(false);
        QVERIFY(!out->isVisible());
        item->setSelected(true);
        QVERIFY(out->isVisible());
        item->setSelected(false);
        QVERIFY(!out->isVisible());
        item->setConnectionsEdit(true);
        QVERIFY(out->isVisible());
        QVERIFY(item->zoneMarker());
        QVERIFY(item->connectorMarker(sink));
        // Hiding the zone must hide its lines too, even though the connection edit is still on and
        // would otherwise keep them visible.
        item->hide();
        QVERIFY(!out->isVisible());
        item->show();

        // Unlinking deletes the line and the marker.
        zone->removeEdge(sink);
        // The refresh must drop the line and the marker of the edge, or both would go on pointing
        // at an edge that the zone no longer has.
        item->objectChanged(0xFFFF);
        QVERIFY(!item->connectorLine(sink));
        QVERIFY(!item->connectorMarker(sink));

        // Dragging the disc moves the zone.
        const QPointF target = net.geoUtil()->xyToGeo(QPointF(-100, -120));
        // setPos() is what a drag ends in. The item passes the new place on to the zone, converted
        // back to metres, and the tolerance covers the rounding of going there and back.
        item->setPos(target);
        QVERIFY(QLineF(zone->pos(), QPointF(-100, -120)).length() < 1e-3);
        item->setConnectionsEdit(false);
        QVERIFY(!item->zoneMarker());
    }

    // The disc's scale is the view scale divided by 12000, at most 1, and it never grows again.
    // 6000 gives 0.5 and a further 3000 gives 0.25. Going back in to 24000 would allow 1 but
    // leaves 0.25.
    void zoneDiscScale_data()
    {
        QTest::addColumn<QList<double>>("viewScales");
        QTest::addColumn<double>("expected");
        QTest::newRow("above 12000") << QList<double>{20000} << 1.0;
        QTest::newRow("half of 12000") << QList<double>{6000} << 0.5;
        QTest::newRow("out, then further out") << QList<double>{6000, 3000} << 0.25;
        QTest::newRow("out, then back in past 12000") << QList<double>{3000, 24000} << 0.25;
    }

    void zoneDiscScale()
    {
        QFETCH(QList<double>, viewScales);
        QFETCH(double, expected);
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        Kavrela::Taz *zone = objectsOf<Kavrela::Taz>(net).first();
        auto *item = itemOf<Tazg>(net, zone);
        QVERIFY(item);
        QGraphicsView view(&scene);
        view.resize(200, 200);
        // The first grab lays the view out (above 12000, where the disc
        // keeps its scale).
        view.setTransform(QTransform::fromScale(20000, -20000));
        // The negative y factor turns the picture over, so that y grows upwards as it does on a
        // map.
        view.centerOn(item);
        view.grab();
        QCOMPARE(item->scale(), 1.0);
        // The item takes the view's scale when it is painted, so each step needs its own grab.
        // Centring first keeps the disc in sight, as an item outside the view would not be
        // painted.
        for (double s : viewScales) {
            view.setTransform(QTransform::fromScale(s, -s));
            view.centerOn(item);
            view.grab();
        }
        QVERIFY2(qAbs(item->scale() - expected) < 1e-9, qPrintable(QString::number(item->scale())));
    }

    // The id of a detector with a signal controller id shows as text only
    // above 280000 pixels a degree.
    void detectorIdText_data()
    {
        // The two zoom levels lie on either side of the limit. A world 256 pixels wide at zoom 0
        // has 256 * 2^19 / 360 = 372827 pixels a degree at zoom 19, and half of that at zoom 18. A
        // controller id of 0 stands for none.
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("tlId");
        QTest::addColumn<bool>("text");
        // Zoom 19: 372827 pixels a degree; zoom 18: 186414.
        QTest::newRow("zoom 19, id 7") << 19 << 7 << true;
        QTest::newRow("zoom 18, id 7") << 18 << 7 << false;
        QTest::newRow("zoom 19, no id") << 19 << 0 << false;
    }
    void detectorIdText()
    {
        QFETCH(int, zoom);
        QFETCH(int, tlId);
        QFETCH(bool, text);
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        const QList<Kavrela::Detector *> detectors = objectsOf<Kavrela::Detector>(net);
        // The other detectors lose their ids, so that text of a neighbour cannot put dark pixels
        // into the area counted below.
        for (Kavrela::Detector *other : detectors)
            other->setTlId(0);
        Kavrela::Detector *detector = detectors.first();
        detector->setTlId(tlId);
        auto *item = itemOf<Detectorg>(net, detector);
        QVERIFY(item);
        // The item gets its geometry from the event loop after loading, so the test waits for it.
        // Centring on an empty rectangle would look at the wrong place.
        QTRY_VERIFY(!item->boundingRect().isNull());
        // Only the detectors are drawn: their fill is light, the text dark.
        for (Layer *layer : net.layers())
            layer->setVisible(layer == net.layer(Networkg::layerDetectors));
        TestHostView view(&scene);
        view.resize(300, 300);
        view.setZoom(zoom);
        view.centerOn(item);
        // The first grab lays the view out; the centring needs its size.
        view.grab();
        view.centerOn(item);
        const QImage image = view.grab().toImage();
        // The item's rectangle in view pixels, with 20 more on each side for text that sticks out.
        // It is cut to the image, since reading a pixel outside it is invalid.
        const QRect around =
            view.mapFromScene(item->sceneBoundingRect()).boundingRect().adjusted(-20, -20, 20, 20)
            & image.rect();
        QVERIFY(!around.isEmpty());
        int dark = 0;
        int light = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                // Below 80 counts as text. Below 250 counts as anything drawn on the white
                // background, so dark pixels are in both sums.
                const int grey = qGray(image.pixel(x, y));
                dark += grey < 80;
                light += grey < 250;
            }
        }
        // Shows that the detector was painted at all. Otherwise the rows without text would also
        // pass on a blank picture.
        QVERIFY(light > 0);
        QCOMPARE(dark > 0, text);
    }

    // A section without a route between its groups is drawn red; a valid
    // one in the item's colour.
    void compositeRedWhenInvalid_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("valid") << true;
        QTest::newRow("no route") << false;
    }
    void compositeRedWhenInvalid()
    {
        QFETCH(bool, connected);
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        // In the valid case both edges share node b and their lanes are connected. Otherwise the
        // second edge starts at a node of its own, and no route leads from the first group to the
        // second.
        Node *c = connected ? b : addNode(&net, QPointF(150, 50));
        Node *d = addNode(&net, QPointF(200, 50));
        Edge *first = addEdge(&net, a, b, 1);
        Edge *second = addEdge(&net, c, d, 1);
        if (connected)
            addConnection(&net, first->lane(0), second->lane(0));
        // Builds a group on the edge with one detector 5 long on lane 0, at the given distance.
        // The detector belongs to the lane and is only listed in the group.
        auto group = [&](Edge *edge, double distance) {
            auto *g = new Kavrela::DetectorGroup(edge);
            net.addItem(g, 0);
            auto *detector = new Kavrela::Detector(edge->lane(0));
            detector->setLength(5);
            detector->setDistance(distance);
            net.addItem(detector, 0);
            g->addDetector(detector);
            return g;
        };
        auto *composite = new Kavrela::CompositeDetector(&net);
        net.addItem(composite, 0);
        composite->setStart(group(first, 20));
        composite->setEnd(group(second, 60));
        QCOMPARE(composite->isValid(), connected);
        auto *item = itemOf<CompositeDetectorg>(net, composite);
        QVERIFY(item);
        QTRY_VERIFY(!item->boundingRect().isNull());

        const QRectF bounds = item->boundingRect();
        QImage image(400, 400, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Fits the longer side of the item into 380 pixels, which leaves a margin of 10 all round
        // in the 400 pixel image. Moving by the top left corner afterwards handles bounds that do
        // not start at the origin.
        const double scale = 380 / qMax(bounds.width(), bounds.height());
        painter.translate(10, 10);
        painter.scale(scale, scale);
        painter.translate(-bounds.topLeft());
        painter.setPen(Qt::NoPen);
        // The item is painted without a view, so paint() has to manage without style option and
        // widget. Both possible colours are opaque and the painter does not smooth edges by
        // default, so filled pixels carry the exact colour and can be compared for equality.
        item->paint(&painter, nullptr, nullptr);
        painter.end();
        const QColor expected = connected ? CompositeDetectorg::color : QColor(Qt::red);
        const QColor other = connected ? QColor(Qt::red) : CompositeDetectorg::color;
        int matching = 0;
        int others = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                matching += px == expected;
                others += px == other;
            }
        }
        QVERIFY(matching > 0);
        // Not one pixel of the other colour may appear, so an item drawn partly in red fails as
        // well.
        QCOMPARE(others, 0);
    }

    void detectorDrag()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        Kavrela::Detector *detector = objectsOf<Kavrela::Detector>(net).first();
        // A detector is a child of its lane, and the lane's skeleton is the line along which its
        // distance is measured.
        auto *lane = qobject_cast<Lane *>(detector->parent());
        QVERIFY(lane);
        auto *item = itemOf<Detectorg>(net, detector);
        QVERIFY(item);
        const Kavrela::GeoPolyline s = lane->skeleton();
        QPointF foot;
        const QLineF seg = s.lineAtDistance(20, true, &foot);
        QLineF normal = seg.normalVector();
        // The drop point lies 5 m beside the lane at 20 m along it. The detector must take the
        // distance of the foot point, and the item must jump back from the drop point onto the
        // lane.
        normal.setLength(5);
        item->setPos(net.geoUtil()->xyToGeo(foot + (normal.p2() - normal.p1())));
        QVERIFY2(qAbs(detector->distance() - 20) < 1e-3, qPrintable(QString::number(detector->distance())));
        QVERIFY(QLineF(net.geoUtil()->geoToXY(item->pos()), foot).length() < 1e-3);

        net.setReadOnly(true);
        // A read-only network takes the movable flag away, so a drag cannot start at all.
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
    }

    void compositeAndEmergency()
    {
        Network net;
        Kavrela::CompositeDetector composite(nullptr);
        // A composite without start and end group has no section to draw. The refresh must cope
        // with that and leave bounds and shape empty.
        CompositeDetectorg compositeItem(&composite, nullptr, nullptr);
        compositeItem.objectChanged(0xFFFF);
        QVERIFY(compositeItem.boundingRect().isNull());
        QVERIFY(compositeItem.shape().isEmpty());

        Node *node = addNode(&net, QPointF(10, 10));
        auto *emergency = new Kavrela::EmergencyDetector(node);
        emergency->setPos(QPointF(10, 10));
        emergency->setRadius(30);
        // A full turn is the edge case of a sector, because its start and end directions coincide
        // and the shape could collapse to nothing.
        emergency->setSweepAngle(360);
        EmergencyDetectorg item(emergency, nullptr, nullptr);
        item.objectChanged(0xFFFF);
        // Eight directions are probed at 25 from the centre, inside the radius of 30. The points
        // are in item coordinates, so the detector's own position of (10, 10) does not enter.
        for (int a = 0; a < 360; a += 45) {
            QLineF ray(QPointF(0, 0), QPointF(25, 0));
            ray.setAngle(a);
            QVERIFY2(item.shape().contains(ray.p2()), qPrintable(QString::number(a)));
        }
        // A point close to the centre must be inside too, which a mere ring would not satisfy.
        QVERIFY(item.shape().contains(QPointF(0.5, 0.5)));
    }

    void polygonEditing()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        auto *polygon = new Kavrela::PolygonObject(nullptr);
        polygon->setShape(Kavrela::GeoShape({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
        net.addItem(polygon, 0);
        auto *item = itemOf<PolygonObjectg>(net, polygon);
        QTRY_VERIFY(!item->boundingRect().isNull());
        // The centre of the square. No document was loaded, so scene and model coordinates are the
        // same here.
        QCOMPARE(item->pos(), QPointF(5, 5));
        item->setEdit(true);
        // Starting an edit is no change in itself. The flag goes up with the first moved marker
        // and is cleared when the edit ends.
        QVERIFY(!item->isChanged());
        // Marker 1 stands for the corner (10, 0). Moving it writes the new corner straight through
        // to the model polygon, without waiting for the edit to end.
        item->markers().at(1)->setPos(QPointF(12, -1));
        QVERIFY(item->isChanged());
        QVERIFY(polygon->shape().contains(QPointF(12, -1)));
        item->setEdit(false);
        QVERIFY(!item->isChanged());

        net.setReadOnly(true);
        item->setEdit(true);
        // In a read-only network the request to edit is refused silently, so the state has to be
        // asked for afterwards.
        QVERIFY(!item->edited());

        // Selected: the background lightened by 200 at the same alpha.
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(20, 20);
        painter.setPen(Qt::NoPen);
        item->setSelected(true);
        item->paint(&painter, nullptr, nullptr);
        painter.end();
        // The leading 50 is the alpha in hex, 80 of 255, and lighter() leaves it as it is. The
        // small tolerance on red allows for rounding when a translucent colour is painted and read
        // back.
        const QColor expected = QColor(QStringLiteral("#50A0A0A4")).lighter(200);
        const QColor got = image.pixelColor(20, 20);
        QCOMPARE(got.alpha(), expected.alpha());
        QVERIFY(qAbs(got.red() - expected.red()) <= 2);
    }

    void walkingAreaMarkers()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        WalkingArea *area = objectsOf<WalkingArea>(net).first();
        auto *item = itemOf<WalkingAreag>(net, area);
        QVERIFY(item);
        item->setConnectionsEdit(true);
        // The second call is deliberate: switching on an edit that is already on must not add a
        // second set of markers.
        item->setConnectionsEdit(true);
        QVERIFY(item->areaMarker());
        QCOMPARE(item->itemMarkers().size(), area->items().size());
        // Connector points can lie exactly on the edge of the bounds, where rounding decides
        // whether contains() is true. The slightly larger rectangle accepts them.
        for (const QPointF &c : item->connectorPoints())
            QVERIFY(item->boundingRect().contains(c) ||
                    item->boundingRect().adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(c));
        item->itemMarkers().first()->setSelected(true);
        // A refresh sets the markers anew from the items and clears their selection as it does so.
        item->objectChanged(0xFFFF);
        QVERIFY(!item->itemMarkers().first()->isSelected());
        item->setConnectionsEdit(false);
        QVERIFY(item->itemMarkers().isEmpty());
        QVERIFY(!item->areaMarker());
    }

    void stopSlidesOnLaneSide()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(sample));
        Kavrela::PtStop *stop = objectsOf<Kavrela::PtStop>(net).first();
        auto *item = itemOf<PtStopg>(net, stop);
        auto *lane = qobject_cast<Lane *>(stop->parent());
        QVERIFY(item && lane);
        // The stop does not run along the lane's middle but along its side, half the lane width
        // away from the full skeleton.
        const Kavrela::GeoPolyline side = lane->fullSkeleton().parallel(-lane->width() / 2, true);
        QPointF p;
        side.lineAtDistance(50, true, &p);
        item->setPos(net.geoUtil()->xyToGeo(p + QPointF(0, 0.4)));
        QVERIFY(QLineF(net.geoUtil()->geoToXY(item->pos()), p).length() < 0.5);
    }

    void sceneDeletedFirstWithEveryEdit()
    {
        // The scene is made with new so that it can be deleted while the network on the stack is
        // still alive, the reverse of the usual order.
        auto *scene = new QGraphicsScene;
        Networkg net(scene);
        QVERIFY(net.load(sample));
        auto *polygon = new Kavrela::PolygonObject(nullptr);
        polygon->setShape(Kavrela::GeoShape({{0, 0}, {10, 0}, {10, 10}}));
        net.addItem(polygon, 0);
        TestHostView view(scene);
        view.resize(200, 200);
        view.grab();
        // Turns on every kind of edit that an item offers, so that markers and connector lines are
        // in the scene when it goes. Each is a further item which the network must not touch or
        // delete once the scene has taken it.
        for (Kavrela::NetObject *obj : net.findChildren<Kavrela::NetObject *>()) {
            GenericGraphicsItem *item = net.object2item(obj);
            // Some model objects have no item in the scene.
            if (!item)
                continue;
            item->setEdit(true);
            if (auto *zone = dynamic_cast<Tazg *>(item))
                zone->setConnectionsEdit(true);
            if (auto *area = dynamic_cast<WalkingAreag *>(item))
                area->setConnectionsEdit(true);
            if (auto *cw = dynamic_cast<CrossWalkg *>(item))
                cw->setLanesEdit(true);
            if (auto *conn = dynamic_cast<Connectiong *>(item))
                conn->setLanesEdit(true);
        }
        // The view lets go of the scene first, so that the deletion concerns the scene and the
        // network alone.
        view.setScene(nullptr);
        delete scene;
        QVERIFY(net.layers().isEmpty());
        // The layers are already gone, so clearing must remove the model objects without reaching
        // for their items. The network's destructor then runs in the same state.
        net.clear();
    }
};

// Small fixtures without the sample: routes of a known length, a walking
// area whose items change while its connections are edited, a detector
// group and a stop in model metres.
class TestDemandFixtures : public QObject
{
    Q_OBJECT

private slots:
    void routeBodyAndHead_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("head");
        QTest::addColumn<double>("halfBase");
        // Under 9 m the head is a third of the route long and a ninth of
        // it wide to each side; from 9 m on it is 9 m long, 3 m to each side.
        QTest::newRow("6 m") << 6.0 << 2.0 << 2.0 / 3;
        QTest::newRow("100 m") << 100.0 << 9.0 << 3.0;
    }

    void routeBodyAndHead()
    {
        QFETCH(double, length);
        QFETCH(double, head);
        QFETCH(double, halfBase);
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(length, 0), Node::DeadEnd);
        Edge *edge = addEdge(&net, a, b, 1);
        auto *route = new Kavrela::Route(&net);
        net.addItem(route, 0);
        route->addControlEdge(edge);
        auto *item = itemOf<Routeg>(net, route);
        QVERIFY(item);
        item->objectChanged(0xFFFF);
        const Kavrela::GeoPolyline s = route->skeleton();
        // The probes below are measured along the skeleton, so they mean what they say only if it
        // is as long as the edge.
        QVERIFY2(qAbs(s.length() - length) < 1e-6, qPrintable(QString::number(s.length())));
        // As in the sample test, but without conversion, since a network made by hand uses metres
        // in the scene as well.
        auto at = [&](double d, double side) {
            QPointF p;
            const QLineF seg = s.lineAtDistance(d, true, &p);
            QLineF normal = seg.normalVector();
            normal.setLength(1);
            return p + (normal.p2() - normal.p1()) * side;
        };
        const QPainterPath path = item->shape();
        // The head starts at 4 in the 6 m route and at 91 in the 100 m route.
        const double base = length - head;
        // The body: 2 m wide up to the head's base.
        QVERIFY(path.contains(at(base * 0.5, 0.9)));
        QVERIFY(path.contains(at(base * 0.5, -0.9)));
        QVERIFY(!path.contains(at(base * 0.5, 1.1)));
        // The head: its full width just past its base, narrowing to the tip.
        QVERIFY(path.contains(at(base + 0.01, halfBase * 0.95)));
        QVERIFY(path.contains(at(base + 0.01, -halfBase * 0.95)));
        // In the short route the head is narrower than the body, 0.67 against 1 to each side. This
        // probe at 0.7 therefore also shows that the body stops at the base and does not run on
        // beside the head.
        QVERIFY(!path.contains(at(base + 0.01, halfBase * 1.05)));
        QVERIFY(path.contains(at(length - head * 0.1, 0)));
        // With a tenth of the head left, its half width is a tenth of the base's, so twice that
        // lies outside.
        QVERIFY(!path.contains(at(length - head * 0.1, halfBase * 0.2)));
        QVERIFY(!path.contains(at(length + 0.05, 0)));
        QVERIFY(item->boundingRect().contains(at(length - 0.01, 0)));
    }

    void walkingAreaItemsWhileEdited()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *west = addNode(&net, QPointF(-60, 0), Node::DeadEnd);
        Node *junction = addNode(&net, QPointF(0, 0), Node::Junction);
        Node *east = addNode(&net, QPointF(60, 0), Node::DeadEnd);
        Node *north = addNode(&net, QPointF(0, 60), Node::DeadEnd);
        // Two lanes give this edge two stop lines, the least number of items for an area with a
        // line to show.
        Edge *in = addEdge(&net, west, junction, 2);
        addEdge(&net, junction, east, 1);
        Edge *south = addEdge(&net, north, junction, 1);
        auto *area = new WalkingArea(&net);
        net.addItem(area, 0);
        auto *item = itemOf<WalkingAreag>(net, area);
        QVERIFY(item);

        // Without items the area has no position yet: a refresh draws
        // nothing new.
        item->objectChanged(0xFFFF);
        QVERIFY(qIsNaN(area->pos().x()));
        QCOMPARE(item->pos(), QPointF());
        QVERIFY(item->boundingRect().isNull());

        area->addStopline(in->lane(0)->stopline());
        area->addStopline(in->lane(1)->stopline());
        item->objectChanged(0xFFFF);
        const QPointF placed = item->pos();
        const QRectF bounds = item->boundingRect();
        QCOMPARE(placed, area->pos());
        QCOMPARE(item->connectorPoints().size(), 2);

        item->setConnectionsEdit(true);
        QCOMPARE(item->itemMarkers().size(), 2);
        // Both helpers read the current lists at each call, so they stay right after items and
        // markers have been added or removed.
        auto markerAt = [&](int i) { return item->itemMarkers().at(i)->pos(); };
        auto connectorOf = [&](int i) { return area->items().at(i)->connectorPoint(); };

        // Adding an item adds one marker, at its connector point.
        area->addStopline(south->lane(0)->stopline());
        item->objectChanged(0xFFFF);
        QCOMPARE(item->itemMarkers().size(), 3);
        QCOMPARE(markerAt(2), connectorOf(2));
        QCOMPARE(item->connectorPoints().size(), 3);
        for (const QPointF &c : item->connectorPoints())
            QVERIFY(item->boundingRect().adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(c));

        // Removing the first deletes the last marker and moves the others
        // onto the remaining items, each marker naming its item.
        DragDropMarker *first = item->itemMarkers().at(0);
        DragDropMarker *second = item->itemMarkers().at(1);
        area->removeItem(area->items().at(0));
        item->objectChanged(0xFFFF);
        QCOMPARE(item->itemMarkers().size(), 2);
        QCOMPARE(item->itemMarkers().at(0), first);
        QCOMPARE(item->itemMarkers().at(1), second);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(markerAt(i), connectorOf(i));
            // Markers hold a plain pointer to their item. After the removal the old pointer of
            // marker 0 would refer to a deleted item, so the refresh must store the new one.
            QCOMPARE(item->itemMarkers().at(i)->map.value("wa_item").value<WalkingArea::Item *>(),
                     area->items().at(i));
        }

        // Every item gone: the position is NaN again and the refresh keeps
        // what the item showed.
        const QPointF before = item->pos();
        const QRectF boundsBefore = item->boundingRect();
        // The list shrinks with each removal, so the first item is taken until none is left. An
        // iterator over the list would not survive this.
        while (!area->items().isEmpty())
            area->removeItem(area->items().first());
        item->objectChanged(0xFFFF);
        QVERIFY(qIsNaN(area->pos().x()));
        // NaN must not reach the item's position, as a graphics item placed at NaN breaks the
        // scene's bounds. The old place and bounds therefore stay.
        QCOMPARE(item->pos(), before);
        QCOMPARE(item->boundingRect(), boundsBefore);
        QVERIFY(!bounds.isNull());
        // Makes sure that the comparison above was not between two empty rectangles.
        QVERIFY(!boundsBefore.isNull());
        item->setConnectionsEdit(false);
        QVERIFY(item->itemMarkers().isEmpty());
    }

    void detectorGroupDragMovesEveryDistance()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(200, 0), Node::DeadEnd);
        Edge *edge = addEdge(&net, a, b, 3);
        auto *group = new Kavrela::DetectorGroup(edge);
        QList<Kavrela::Detector *> detectors;
        for (int i = 0; i < 3; ++i) {
            auto *detector = new Kavrela::Detector(edge->lane(i));
            // Distances of 40, 50 and 60 differ, so the test can tell a shift of each detector
            // from setting them all to one value.
            detector->setDistance(40 + 10 * i);
            detectors.append(detector);
            group->addDetector(detector);
        }
        net.addItem(group, 0);
        auto *item = itemOf<DetectorGroupg>(net, group);
        QVERIFY(item);
        item->objectChanged(0xFFFF);
        QCOMPARE(group->detectors().size(), 3);
        // 5 m further along the road, and off to the side.
        item->setPos(item->pos() + QPointF(5, 1.5));
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(qAbs(detectors.at(i)->distance() - (45 + 10 * i)) < 1e-6,
                     qPrintable(QString::number(detectors.at(i)->distance())));
        }
        QVERIFY(QLineF(item->pos(), group->pos()).length() < 1e-6);
    }

    void stopSlidesInMetres()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Edge *edge = addEdge(&net, a, b, 1);
        Lane *lane = edge->lane(0);
        auto *stop = new Kavrela::PtStop(lane);
        stop->setLength(20);
        stop->setDistance(30);
        net.addItem(stop, 0);
        auto *item = itemOf<PtStopg>(net, stop);
        QVERIFY(item);
        item->objectChanged(0xFFFF);
        // The same side line the item slides on, worked out here independently from the lane's
        // width.
        const Kavrela::GeoPolyline side = lane->fullSkeleton().parallel(-lane->width() / 2, true);
        QPointF p;
        side.lineAtDistance(55, true, &p);
        // Dragged sideways off the lane: the stop stays on the side line.
        item->setPos(p + QPointF(0, 3));
        QVERIFY(QLineF(item->pos(), p).length() < 1e-6);
        QVERIFY2(qAbs(stop->distance() - 55) < 1e-6, qPrintable(QString::number(stop->distance())));
    }
};

KAV_TEST(TestItemColours)
KAV_TEST(TestDemandItems)
KAV_TEST(TestDemandFixtures)
#include "tst_demanditems.moc"
