// The legacy road items: lane markings, splits, stop lines, nodes, the drags
// that write the model, the chevrons of a lane without width, and drawing.
#include "legacyscenefixture.h"
#include "testregistry.h"

#include "heapbytes.h"
#include "markerpixels.h"
#include "testhostview.h"

#include "legacy/geometry/geoshape.h"
#include "legacy/road/crosswalk.h"
#include "legacy/scene/crosswalkg.h"

#include <QtTest>

using namespace LegacySceneTest;

namespace {

// Dashes the marking rule lays back from the end of a line of that length:
// one every 5 m from `first` metres before the end.
int dashCount(double length, double first)
{
    int n = 0;
    for (double p = first; length > p; p += 5.0)
        ++n;
    return n;
}

// The first connection of a junction where a road turns left, its geometry
// made.
Connection *turnConnection(SceneNet &s)
{
    Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
    Node *b = addNode(*s.net, 50, 0, Node::Junction);
    Node *c = addNode(*s.net, 50, 50, Node::DeadEnd);
    addEdge(*s.net, a, b, 1, 1);
    addEdge(*s.net, b, c, 1, 1);
    b->makeConnections();
    s.net->forceUpdateGeometry();
    return b->connections().isEmpty() ? nullptr : b->connections().first();
}

} // namespace

class TestLegacyRoadItems : public QObject
{
    Q_OBJECT

private slots:
    void markings_data()
    {
        QTest::addColumn<int>("endType");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("backward");
        QTest::addColumn<int>("tramLane");
        QTest::addColumn<QString>("expect");
        QTest::newRow("same direction: dashes")
            << int(Node::DeadEnd) << 100.0 << 0 << -1 << "dashes";
        QTest::newRow("controlled with stop lines: solid end")
            << int(Node::Controlled) << 100.0 << 0 << -1 << "dashes+10";
        QTest::newRow("controlled, shorter than 15 m: solid")
            << int(Node::Controlled) << 14.0 << 0 << -1 << "solid";
        QTest::newRow("opposite directions: solid")
            << int(Node::DeadEnd) << 100.0 << 1 << -1 << "solid";
        QTest::newRow("tram split on the left lane: none")
            << int(Node::DeadEnd) << 100.0 << 0 << 0 << "none";
        QTest::newRow("tram split on the right lane: none")
            << int(Node::DeadEnd) << 100.0 << 0 << 1 << "none";
    }

    void markings()
    {
        QFETCH(int, endType);
        QFETCH(double, length);
        QFETCH(int, backward);
        QFETCH(int, tramLane);
        QFETCH(QString, expect);
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, length, 0, Node::Type(endType));
        Edge *edge = addEdge(*s.net, a, b, 2 - backward, backward);
        if (tramLane >= 0)
            edge->lane(tramLane)->split(0)->setAllowed(Split::vcTram);
        s.net->forceUpdateGeometry();
        Edgeg *item = s.item<Edgeg>(edge);
        QVERIFY(item);
        QCOMPARE(item->markingPaths().size(), 1);
        const QPainterPath path = *item->markingPaths().first();
        const QList<QPolygonF> pieces = path.toSubpathPolygons();
        Lane *left = edge->lane(0);
        const GeoPolyline line = left->skeleton().parallel(left->width() * 0.5, true);
        const double l = metres(line);
        if (expect == QLatin1String("none")) {
            QVERIFY(path.isEmpty());
        } else if (expect == QLatin1String("solid")) {
            QCOMPARE(pieces.size(), 1);
            // The whole line, 0.2 m wide.
            const QRectF r = geoToXY(GeoPolyline(pieces.first())).boundingRect();
            QVERIFY2(qAbs(qMax(r.width(), r.height()) - l) < 0.5, qPrintable(QString::number(l)));
        } else if (expect == QLatin1String("dashes")) {
            QCOMPARE(pieces.size(), dashCount(l, 3.0));
            for (const QPolygonF &piece : pieces) {
                const QRectF r = geoToXY(GeoPolyline(piece)).boundingRect();
                QVERIFY2(qAbs(r.width() - 2.0) < 0.3, qPrintable(QString::number(r.width())));
            }
            // The last dash ends 3 m before the end of the line.
            const QRectF last = geoToXY(GeoPolyline(pieces.first())).boundingRect();
            const QPointF end = geoToXY(line.constLast());
            QVERIFY(qAbs(end.x() - last.right() - 3.0) < 0.3);
        } else {
            // The last 10 m solid, then dashes from 13 m before the end.
            QCOMPARE(pieces.size(), 1 + dashCount(l, 13.0));
            const QRectF solid = geoToXY(GeoPolyline(pieces.first())).boundingRect();
            QVERIFY2(qAbs(solid.width() - 10.0) < 0.3, qPrintable(QString::number(solid.width())));
        }
        QVERIFY(item->marking()->boundingRect().contains(path.boundingRect()) || path.isEmpty());
    }

    void tramAndPedestrianSplits()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 20.5, 0, Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, b, 2, 0);
        Split *tram = edge->lane(0)->split(0);
        Split *walk = edge->lane(1)->split(0);
        tram->setAllowed(Split::vcTram);
        walk->setAllowed(Split::vcPedestrian);
        s.net->forceUpdateGeometry();
        // Two rails and a sleeper every metre from 0.75 m.
        const QPainterPath track = Laneg::splitShape(tram, GeoPolyline());
        const double l = metres(tram->skeleton());
        int sleepers = 0;
        for (double d = 0.75; d < l; d += 1.0)
            ++sleepers;
        QCOMPARE(track.toSubpathPolygons().size(), sleepers + 2);
        QCOMPARE(s.item<Laneg>(edge->lane(0))->splitPaths().first()->toSubpathPolygons().size(),
                 sleepers + 2);
        QCOMPARE(Laneg::splitColor(walk), Laneg::sidewalkColor);
        QCOMPARE(Laneg::splitColor(tram), Laneg::roadColor);
        walk->setAllowed(Split::vcPedestrian | Split::vcBicycle);
        QCOMPARE(Laneg::splitColor(walk), Laneg::roadColor);
        // A split that allows nothing draws nothing.
        walk->setAllowed(Split::vcIgnoring);
        walk->setDisallowed(Split::vcAll);
        QVERIFY(Laneg::splitShape(walk, GeoPolyline()).isEmpty());
    }

    void firstSplitStaysHidden()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 50, 0, Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, b, 1, 0);
        Lane *lane = edge->lane(0);
        auto *second = new Split(lane);
        second->setDistance(20);
        lane->addSplit(second);
        s.net->addItem(second, 0);
        s.net->forceUpdateGeometry();
        Splitg *first = s.item<Splitg>(lane->split(0));
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        first->setVisible(true);
        QVERIFY(!first->isVisible());
        Splitg *other = s.item<Splitg>(second);
        QVERIFY(other && other->isVisible());
        QVERIFY(other->flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(!(first->flags() & QGraphicsItem::ItemIsSelectable));
        // 20 m before the lane's end.
        QVERIFY(qAbs(RoadFixture::metres(other->pos(), lane->fullSkeleton().constLast()) - 20) <
                0.5);
        // Dragging it moves the split, measured from the lane's end.
        other->setPos(at(10, 0));
        QVERIFY2(qAbs(second->distance() - (lane->fullLength() - 10)) < 0.5,
                 qPrintable(QString::number(second->distance())));
    }

    void stopLines()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 60, 0, Node::Controlled);
        Node *c = addNode(*s.net, 120, 0, Node::DeadEnd);
        Edge *in = addEdge(*s.net, a, b, 1, 0);
        addEdge(*s.net, b, c, 1, 0);
        s.net->forceUpdateGeometry();
        Lane *lane = in->lane(0);
        Stoplineg *stop = s.item<Stoplineg>(lane->stopline());
        Stoplineg *start = s.item<Stoplineg>(lane->startline());
        QVERIFY(stop && start);
        QVERIFY(stop->isVisible());
        // The lane starts at a dead end: no start line, its item stays hidden.
        QVERIFY(!start->isVisible());
        start->setVisible(true);
        QVERIFY(!start->isVisible());

        // A drag stores the distance from the lane's end.
        stop->setPos(at(30, 2));
        QVERIFY2(qAbs(lane->stopline()->distance() - (lane->fullLength() - 30)) < 0.5,
                 qPrintable(QString::number(lane->stopline()->distance())));
        // The item follows the model (one pass ran).
        QVERIFY(RoadFixture::metres(stop->pos(), at(30, 0)) < 0.5);

        // The node becomes a dead end: no stop line, the item hides.
        b->setType(Node::DeadEnd);
        s.net->forceUpdateGeometry();
        QVERIFY(!stop->isVisible());
        stop->setVisible(true);
        QVERIFY(!stop->isVisible());
    }

    void markersAtAnyZoom_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("zoom");
        for (int zoom : {12, 17, 22}) {
            QTest::addRow("dead end, zoom %d", zoom) << int(Node::DeadEnd) << zoom;
            QTest::addRow("junction, zoom %d", zoom) << int(Node::Junction) << zoom;
        }
    }

    // A node marker sits in a group of items drawn in pixels, is drawn as an
    // item ignoring the view's zoom alone on a scene would be, and a press, a
    // rubber band and the view's look-up at the pointer find it on its 10 x
    // 10 device pixels only, also right after the view zoomed without any
    // event through the scene.
    void markersAtAnyZoom()
    {
        QFETCH(int, type);
        QFETCH(int, zoom);
        SceneNet s;
        Node *node = addNode(*s.net, 0, 0, Node::Type(type));
        s.net->forceUpdateGeometry();
        Nodeg *marker = s.item<Nodeg>(node);
        QVERIFY(marker && marker->isSimple());
        QVERIFY(marker->flags() & QGraphicsItem::ItemIgnoresTransformations);
        QGraphicsItem *group = marker->parentItem();
        QCOMPARE(group->type(), int(LayerGroup::Type));
        QVERIFY(static_cast<LayerGroup *>(group)->holdsPixelItems());

        const QPointF p = node->pos();
        s.scene.setSceneRect(QRectF(p - QPointF(0.5, 0.5), QSizeF(1, 1)));
        TestHostView view(&s.scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setZoom(16);
        view.centerOn(p);
        // Looked up and drawn at one zoom first.
        MarkerPixels::click(view, view.mapFromScene(p) + QPoint(40, 40));
        QVERIFY(!marker->isSelected());
        QCoreApplication::processEvents();

        view.setZoom(zoom);
        view.centerOn(p);
        Nodeg reference(node, nullptr);
        reference.objectChanged();
        QImage shown = MarkerPixels::patch(view, p);
        QCOMPARE(shown, MarkerPixels::referencePatch(view, &reference, p));
        QVERIFY(shown.pixelColor(12, 12) != shown.pixelColor(0, 0));

        const QPoint c = view.mapFromScene(p);
        MarkerPixels::click(view, c + QPoint(3, -3));
        QVERIFY(marker->isSelected());
        QCoreApplication::processEvents();
        reference.setSelected(true);
        shown = MarkerPixels::patch(view, p);
        QCOMPARE(shown, MarkerPixels::referencePatch(view, &reference, p));
        MarkerPixels::click(view, c + QPoint(8, 0));
        QVERIFY(!marker->isSelected());
        // The view's look-up at the pointer (cursor, hover).
        QVERIFY(view.items(c + QPoint(-4, 4)).contains(marker));
        QVERIFY(!view.items(c + QPoint(0, 7)).contains(marker));
        // Rubber bands that reach its pixels, or stop short of them.
        MarkerPixels::band(view, c + QPoint(-30, -30), c + QPoint(-3, -3));
        QVERIFY(marker->isSelected());
        s.scene.clearSelection();
        MarkerPixels::band(view, c + QPoint(30, -30), c + QPoint(7, -7));
        QVERIFY(!marker->isSelected());
    }

    // Markers are grouped by place, not by the order they came in: a look-up
    // searches only the markers of the squares it meets.
    void markersGroupedByPlace()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 300, 300, Node::DeadEnd);
        Node *far = addNode(*s.net, 5000, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 320, 320, Node::DeadEnd);
        s.net->forceUpdateGeometry();
        QGraphicsItem *groupA = s.item<Nodeg>(a)->parentItem();
        QCOMPARE(s.item<Nodeg>(b)->parentItem(), groupA);
        QVERIFY(s.item<Nodeg>(far)->parentItem() != groupA);
        TestHostView view(&s.scene);
        view.setZoom(17);
        QVERIFY(!groupA->sceneBoundingRect().contains(far->pos()));
        QVERIFY(groupA->sceneBoundingRect().contains(b->pos()));
        // Moved away: still found where it went.
        s.item<Nodeg>(b)->setPos(at(3000, 0));
        const QPointF p = s.item<Nodeg>(b)->scenePos();
        QVERIFY(s.scene.items(p, Qt::IntersectsItemShape, Qt::DescendingOrder, view.viewportTransform())
                    .contains(s.item<Nodeg>(b)));
    }

    void nodeMarkers()
    {
        SceneNet s;
        Node *dead = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *junction = addNode(*s.net, 60, 0, Node::Junction);
        for (double y : {-60.0, 60.0})
            addEdge(*s.net, junction, addNode(*s.net, 60, y, Node::DeadEnd), 1, 1);
        addEdge(*s.net, dead, junction, 1, 1);
        s.net->forceUpdateGeometry();
        Nodeg *marker = s.item<Nodeg>(dead);
        Nodeg *outline = s.item<Nodeg>(junction);
        QVERIFY(!junction->shape().isEmpty());
        QVERIFY(marker->isSimple());
        QVERIFY(marker->flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(marker->boundingRect(), QRectF(-5, -5, 10, 10));
        QCOMPARE(marker->sceneBoundingRect(), GeoShape::unitRect(dead->pos()));
        QVERIFY(!outline->isSimple());
        QVERIFY(!(outline->flags() & QGraphicsItem::ItemIgnoresTransformations));

        // 10 x 10 pixels at any zoom.
        TestHostView view(&s.scene);
        view.resize(400, 400);
        for (int zoom : {14, 18}) {
            view.setZoom(zoom);
            const QRectF r =
                marker->deviceTransform(view.viewportTransform()).mapRect(marker->boundingRect());
            QVERIFY(qAbs(r.width() - 10) < 1e-6 && qAbs(r.height() - 10) < 1e-6);
        }

        // Wireframe: every node is a marker; back again afterwards.
        s.net->setWireframe(true);
        QVERIFY(outline->isSimple());
        QVERIFY(outline->flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(outline->sceneBoundingRect(), GeoShape::unitRect(junction->pos()));
        s.net->setWireframe(false);
        QVERIFY(!outline->isSimple());

        // A drag moves the node and runs one pass.
        marker->setPos(at(-5, 0));
        QVERIFY(RoadFixture::metres(dead->pos(), at(-5, 0)) < 1e-3);
        QVERIFY(RoadFixture::metres(marker->pos(), at(-5, 0)) < 1e-3);
    }

    void nodeShapeEdit()
    {
        SceneNet s;
        Node *junction = addNode(*s.net, 0, 0, Node::Junction);
        for (double x : {-50.0, 50.0})
            addEdge(*s.net, junction, addNode(*s.net, x, 0, Node::DeadEnd), 1, 1);
        addEdge(*s.net, junction, addNode(*s.net, 0, 50, Node::DeadEnd), 1, 1);
        s.net->forceUpdateGeometry();
        Nodeg *item = s.item<Nodeg>(junction);
        const GeoShape before = junction->shape();
        item->setEdit(true);
        const int markers = item->markers().size();
        QVERIFY(markers >= 3);
        // Starting again while editing changes nothing.
        item->startEdit(GeoShape());
        QCOMPARE(item->markers().size(), markers);
        QCOMPARE(Layer::fromParent(item->markers().first()->parentItem()),
                 s.net->layer(Kavrelg::layerMarkers));
        // Dragging vertex 0 moves the closing point with it.
        const QPointF moved = before.at(0) + QPointF(1e-5, 1e-5);
        item->markers().first()->setPos(moved);
        const GeoShape after = junction->shape();
        QVERIFY(item->isChanged());
        QCOMPARE(after.at(0), moved);
        QCOMPARE(after.constLast(), moved);
        item->setEdit(false);
        QVERIFY(item->markers().isEmpty());
        QVERIFY(!item->isChanged());
    }

    void zeroWidthLaneAndConnection_data()
    {
        QTest::addColumn<QString>("width");
        QTest::newRow("zero") << "0.000";
        QTest::newRow("negative") << "-2.000";
    }

    void zeroWidthLaneAndConnection()
    {
        QFETCH(QString, width);
        // A document that gives a lane no width: the lane and the connections
        // from it get their items (no endless mark loop).
        QString text;
        {
            Kavrel source;
            Node *a = addNode(source, 0, 0, Node::DeadEnd);
            Node *b = addNode(source, 50, 0, Node::Junction);
            Node *c = addNode(source, 100, 0, Node::DeadEnd);
            addEdge(source, a, b, 1, 1);
            addEdge(source, b, c, 1, 1);
            b->makeConnections();
            QXmlStreamWriter writer(&text);
            QVERIFY(source.save(writer, false, true));
        }
        QVERIFY(text.contains(QLatin1String("width=\"3.750\"")));
        text.replace(QLatin1String("width=\"3.750\""), QStringLiteral("width=\"%1\"").arg(width));
        SceneNet s;
        QXmlStreamReader reader(text);
        QVERIFY2(s.net->load(reader, false), qPrintable(s.net->errorString()));
        int lanes = 0;
        int connections = 0;
        for (Lane *lane : s.net->findChildren<Lane *>()) {
            Laneg *item = s.item<Laneg>(lane);
            QVERIFY(item);
            // Marks only for a lane that has a width.
            QCOMPARE(item->chevrons().isEmpty(), !(lane->width() > 0));
            ++lanes;
        }
        for (Connection *connection : s.net->findChildren<Connection *>()) {
            Connectiong *item = s.item<Connectiong>(connection);
            QVERIFY(item);
            item->setSimpleView(false);
            ++connections;
        }
        QVERIFY(lanes == 4 && connections > 0);
    }

    void crosswalkDragMovesBothEnds()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *j = addNode(*s.net, 60, 0, Node::Junction);
        Node *c = addNode(*s.net, 60, 60, Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, j, 1, 1);
        addEdge(*s.net, j, c, 1, 1);
        auto *crosswalk = new CrossWalk();
        s.net->addItem(crosswalk, 0);
        crosswalk->setJunction(j);
        crosswalk->setLane1(edge->lane(0));
        crosswalk->setLane2(edge->lane(1));
        crosswalk->setOffset1(10);
        crosswalk->setOffset2(10);
        s.net->forceUpdateGeometry();
        CrossWalkg *item = s.item<CrossWalkg>(crosswalk);
        QVERIFY(item);
        QVERIFY(!item->stripes().isEmpty());
        QVERIFY(!item->handle1().isEmpty() && !item->handle2().isEmpty());
        const double o1 = crosswalk->offset1();
        const double o2 = crosswalk->offset2();
        // Five metres further from the junction.
        item->setPos(RoadFixture::at(45, 0));
        const double moved = crosswalk->offset1() - o1;
        QVERIFY2(qAbs(qAbs(moved) - 5) < 0.5, qPrintable(QString::number(moved)));
        QVERIFY(qAbs(crosswalk->offset2() - o2 - moved) < 1e-9);
        item->setLanesEdit(true);
        QCOMPARE(item->markers().size(), 2);
        QCOMPARE(item->markers().at(0)->map.value("lane1").value<QObject *>(), edge->lane(0));
        QCOMPARE(item->markers().at(1)->map.value("lane2").value<QObject *>(), edge->lane(1));
        renderItem(item);
        item->setLanesEdit(false);
        QVERIFY(item->markers().isEmpty());
    }

    void connectionViewsAndMarkers()
    {
        SceneNet s;
        Connection *connection = turnConnection(s);
        QVERIFY(connection);
        Connectiong *item = s.item<Connectiong>(connection);
        QVERIFY(item->isSimpleView());
        const QRectF simple = item->boundingRect();
        item->setSimpleView(false);
        QVERIFY(!item->isSimpleView());
        QVERIFY(item->boundingRect() != simple);
        item->setLanesEdit(true);
        QCOMPARE(item->markers().size(), 2);
        DragDropMarker *from = item->markers().at(0);
        DragDropMarker *to = item->markers().at(1);
        QCOMPARE(from->map.value("connection").value<QObject *>(), connection);
        QCOMPARE(from->map.value("from").value<QObject *>(), connection->startLane());
        QCOMPARE(to->map.value("to").value<QObject *>(), connection->endLane());
        QCOMPARE(Layer::fromParent(from->parentItem()), s.net->layer(Kavrelg::layerMarkers));
        QCOMPARE(from->pos(), connection->skeleton().constFirst());
        item->setLanesEdit(false);
        QVERIFY(item->markers().isEmpty());
        // Selection raises the item above its layer.
        item->setSelected(true);
        QVERIFY(qAbs(item->zValue() - (s.net->layer(Kavrelg::layerConnections)->zValue() + 0.1)) <
                1e-9);
        item->setSelected(false);
        QVERIFY(qAbs(item->zValue() - s.net->layer(Kavrelg::layerConnections)->zValue()) < 1e-9);
    }

    // The simple view's line is built when first painted: painted after a
    // change of the skeleton it is the new one, as an item made afresh draws
    // it.
    void connectionLineFollowsSkeleton()
    {
        SceneNet s;
        Connection *connection = turnConnection(s);
        QVERIFY(connection);
        Connectiong *item = s.item<Connectiong>(connection);
        QVERIFY(item->isSimpleView());
        const GeoPolyline before = connection->skeleton();
        QVERIFY(before.count() >= 2);
        const auto paintInto = [](Connectiong *painted, const QRectF &r) {
            QImage image(96, 96, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(96 / r.width(), 96 / r.height());
            painter.translate(-r.topLeft());
            QStyleOptionGraphicsItem option;
            option.exposedRect = r;
            painted->paint(&painter, &option, nullptr);
            return image;
        };
        const QRectF frame = item->boundingRect().adjusted(-0.0002, -0.0002, 0.0002, 0.0002);
        const QImage first = paintInto(item, frame);
        // A bend in the middle, well inside the frame.
        QVector<QPointF> points = before.points();
        const QPointF middle = (points.constFirst() + points.constLast()) / 2;
        points.insert(1, middle + QPointF(0.00008, -0.00008));
        connection->setAutoSkeleton(false);
        QVERIFY(connection->setSkeleton(GeoPolyline(points)));
        item->objectChanged();
        QCOMPARE(item->boundingRect(), item->boundingRect() | QPolygonF(points).boundingRect());
        const QImage changed = paintInto(item, frame);
        QVERIFY(changed != first);
        Connectiong fresh(connection, nullptr);
        fresh.objectChanged();
        QCOMPARE(fresh.boundingRect(), item->boundingRect());
        QCOMPARE(paintInto(&fresh, frame), changed);
        // Back in the simple view after the full one: drawn again.
        item->setSimpleView(false);
        item->setSimpleView(true);
        QCOMPARE(paintInto(item, frame), changed);
    }

    // The raster engine hangs its vector form of a drawn path (some 3 KB,
    // however short the path) on the path's data: an item that draws the
    // paths it keeps must leave nothing of the sort behind, or a network of
    // many lanes grows by kilobytes per item the first time it is shown.
    void paintingKeepsNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("stop and start lines") << int(Stoplineg::Type);
        QTest::newRow("lanes") << int(Laneg::Type);
        QTest::newRow("splits") << int(Splitg::Type);
        QTest::newRow("markings") << int(Marking::Type);
        QTest::newRow("edges") << int(Edgeg::Type);
        QTest::newRow("connections") << int(Connectiong::Type);
        QTest::newRow("nodes") << int(Nodeg::Type);
        QTest::newRow("crosswalks") << int(CrossWalkg::Type);
    }

    void paintingKeepsNothing()
    {
        QFETCH(int, type);
        KAV_SKIP_UNLESS_HEAP_COUNT_EXACT();
        SceneNet s;
        QVERIFY(s.net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        for (Node *node : s.net->findChildren<Node *>())
            node->makeConnections();
        s.net->forceUpdateGeometry();
        QList<QGraphicsItem *> items;
        for (QGraphicsItem *item : s.scene.items(Qt::AscendingOrder))
            if (item->type() == type)
                items.append(item);
        QVERIFY(!items.isEmpty());
        const long long kept = KavTest::bytesKeptByPainting(items);
        QVERIFY2(kept < 256LL * items.size(),
                 qPrintable(QStringLiteral("%1 bytes kept by %2 items")
                                .arg(kept)
                                .arg(items.size())));
    }

    // A lane's dashed line holds the room its elements take, not a guess at
    // it: a network keeps one for each pair of lanes.
    void dashedLineHoldsWhatItNeeds_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("stopFlag");
        QTest::newRow("100 m") << 100.0 << false;
        QTest::newRow("100 m, solid end") << 100.0 << true;
        QTest::newRow("1 km") << 1000.0 << false;
    }

    void dashedLineHoldsWhatItNeeds()
    {
        KAV_SKIP_UNLESS_HEAP_COUNT_EXACT();
        QFETCH(double, length);
        QFETCH(bool, stopFlag);
        const GeoPolyline line(QVector<QPointF>{QPointF(0, 0), QPointF(length, 0)}, true);
        const KavTest::HeldPath made = KavTest::heldPath(
            [&] { return Edgeg::markingPath(line, Edgeg::DashedLine, stopFlag); });
        const QPainterPath &path = made.path;
        const long long held = made.held;
        const long long needed = made.needed;
        QVERIFY(path.elementCount() > 50);
        QVERIFY2(held <= needed + needed / 8 + 256,
                 qPrintable(QStringLiteral("%1 bytes held for %2 bytes of elements")
                                .arg(held)
                                .arg(needed)));
    }

    void everyItemRendersQuietly()
    {
        SceneNet s;
        QVERIFY(s.net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        for (Node *node : s.net->findChildren<Node *>())
            node->makeConnections();
        s.net->forceUpdateGeometry();
        MessageLog log;
        int rendered = 0;
        for (NetObject *obj : s.net->findChildren<NetObject *>()) {
            GenericGraphicsItem *item = s.net->object2item(obj);
            if (!item)
                continue;
            renderItem(item);
            item->setSelected(true);
            renderItem(item);
            item->setEdit(true);
            renderItem(item);
            item->setEdit(false);
            if (item->type() == Edgeg::Type)
                renderItem(static_cast<Edgeg *>(item)->marking());
            if (item->type() == Connectiong::Type) {
                static_cast<Connectiong *>(item)->setSimpleView(false);
                renderItem(item);
            }
            ++rendered;
        }
        s.net->setWireframe(true);
        for (QGraphicsItem *item : s.scene.items())
            renderItem(item);
        QVERIFY(rendered > 20);
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    }
};

KAV_TEST(TestLegacyRoadItems)
#include "tst_legacyroaditems.moc"
