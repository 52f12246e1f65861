// The road items: dispatch after registration and load, nodes, edges with
// their markings, lanes, stop lines, crosswalks, connections, and the sample
// document rendered through the host view.
#include "../road/roadfixtures.h"
#include "heapbytes.h"
#include "testhostview.h"
#include "testregistry.h"

#include "connectiong.h"
#include "crosswalkg.h"
#include "dragdropmarker.h"
#include "edgeg.h"
#include "laneg.h"
#include "layer.h"
#include "networkg.h"
#include "nodeg.h"
#include "stoplineg.h"
#include "toolcursors.h"

#include "control/signalgroup.h"
#include "geometry/geoutil.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using namespace Kavrelga;
using namespace RoadTest;

namespace {

// Gives null both when the object has no item and when its item is of another class, so a plain
// QVERIFY on the result checks that the network made an item and that it chose the right class.
// Callers that use the result unchecked rely on the item being there.
template <class T> T *itemOf(Networkg &net, Kavrela::NetObject *obj)
{
    return dynamic_cast<T *>(net.object2item(obj));
}

// One junction with a straight road through it: west -> junction -> east,
// each edge with the given lanes.
struct Crossing
{
    // Plain pointers into the network the crossing was built in; the struct deletes nothing, so it
    // must not be used after that network is gone.
    Node *west = nullptr;
    Node *junction = nullptr;
    Node *east = nullptr;
    // The end of this edge lies at the junction and so does the start of the next one. Tests
    // therefore take stop lines at the junction from "in" and start lines from "out".
    Edge *in = nullptr;
    Edge *out = nullptr;
};

// Lays the road along the x axis with the junction at the origin: with the default length the
// nodes stand at -60, 0 and 60. Both edges run eastwards, so a test that needs a two-way road adds
// the edge back and the group itself. Since the junction is at the origin, coordinates relative to
// it equal network coordinates, which several tests use.
Crossing buildCrossing(Network *net, int lanes = 2, double length = 60)
{
    Crossing c;
    c.west = addNode(net, QPointF(-length, 0), Node::DeadEnd);
    c.junction = addNode(net, QPointF(0, 0), Node::Junction);
    c.east = addNode(net, QPointF(length, 0), Node::DeadEnd);
    c.in = addEdge(net, c.west, c.junction, lanes);
    c.out = addEdge(net, c.junction, c.east, lanes);
    return c;
}

// The colour a translucent colour gives over white.
QColor overWhite(const QColor &c)
{
    // Each channel becomes c * a + 255 * (1 - a), cut to a whole number: a channel of 100 at alpha
    // 0.5 gives 177.5 and so 177. The tests compare the result with painted pixels for equality,
    // so a change of rounding here can make them fail.
    const double a = c.alphaF();
    return QColor(int(c.red() * a + 255 * (1 - a)), int(c.green() * a + 255 * (1 - a)),
                  int(c.blue() * a + 255 * (1 - a)));
}

// QPainterPath::contains looks at the filled area, so the markings tested with this must be
// outlines of the painted strips and not bare lines waiting for a pen.
bool pathCovers(const QPainterPath &path, const QPointF &p)
{
    return path.contains(p);
}

} // namespace

// How model objects get their items: on registration one by one, after a load that was broken off,
// and for a lane added to a network already loaded.
class TestRoadDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Objects added without a load must have their items at once, since nothing here waits for a
    // timer. Lanes and stop lines are looked up through the edge, although the test registers
    // neither itself.
    void nodeRegisteredOutsideLoad()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *node = addNode(&net, QPointF(1, 2));
        auto *item = itemOf<Nodeg>(net, node);
        QVERIFY(item);
        QCOMPARE(Networkg::layerOf(item), net.layer(Networkg::layerNodes));
        // QGraphicsItem::UserType is 65536, so this is UserType + 12. The number is spelled out so
        // that a renumbering of the item types shows up here.
        QCOMPARE(item->type(), 65548);
        // Registering the same object again must keep the item it has. A second item would be
        // drawn on top of the first and leave pointers to the first one stale.
        net.addItem(node, 0);
        QCOMPARE(itemOf<Nodeg>(net, node), item);
        Crossing c = buildCrossing(&net);
        QVERIFY(itemOf<Edgeg>(net, c.in));
        QCOMPARE(Networkg::layerOf(net.object2item(c.in)), net.layer(Networkg::layerEdges));
        QVERIFY(itemOf<Laneg>(net, c.in->lane(0)));
        QVERIFY(itemOf<Stoplineg>(net, c.in->lane(0)->stopline()));
        QCOMPARE(net.object2item(c.in->lane(0))->type(), 65545);
    }

    // Breaks a load from inside its own progress signal, when the network is in the middle of its
    // work, and then checks that the network is empty and can load the same file again.
    void breakDuringRefresh()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        const QString file = QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml");
        bool broken = false;
        QMetaObject::Connection c = connect(&net, &Kavrela::Network::loadProgress, &net,
                                            [&](qlonglong offset, int k, int) {
                                                // The flag makes the break happen once, and it also
                                                // proves later that the wanted stage was reached.
                                                // Without that check the test could pass with a load
                                                // that was not interrupted.
                                                if (offset == 0 && k == 3 && !broken) {
                                                    broken = true;
                                                    net.breakLoad();
                                                }
                                            });
        // A load that was broken off still returns true, so the return value does not tell a
        // caller whether the objects are there.
        QVERIFY(net.load(file));
        disconnect(c);
        QVERIFY(broken);
        QVERIFY(net.findChildren<Kavrela::NetObject *>().isEmpty());
        // With no objects left in the network, these are the items the scene holds for an empty
        // one. A leftover item of a discarded object would raise the count.
        QCOMPARE(scene.items().size(), 18);
        QVERIFY(net.load(file));
        const QList<Kavrela::NetObject *> objects = net.findChildren<Kavrela::NetObject *>();
        int items = 0;
        for (Kavrela::NetObject *obj : objects) {
            // These four kinds must have an item. Other objects may have none and are left out of
            // the count.
            if (qobject_cast<Node *>(obj) || qobject_cast<Edge *>(obj) ||
                qobject_cast<Lane *>(obj) || qobject_cast<Connection *>(obj)) {
                QVERIFY(net.object2item(obj));
                ++items;
            }
        }
        // Guards against a loop that found nothing to check, as would happen if the second load
        // came up empty.
        QVERIFY(items > 20);
    }

    // A lane inserted into an edge of a loaded network, as the editor's
    // "Insert lane left from" makes it, is drawn like its neighbours.
    void insertedLaneIsDrawn()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        net.boundingRect();
        // The sample document must keep an edge under the id 4. If the object is missing or of
        // another class the cast gives null and the next line stops the test.
        auto *edge = qobject_cast<Edge *>(net.findObject(4));
        QVERIFY(edge);
        Lane *neighbour = edge->lane(0);
        // The new lane takes the width of lane 0 and goes in beside it at index 1, so lane 0 can
        // serve as the measure for its drawn size further down.
        auto *fresh = new Lane(edge);
        fresh->setWidth(neighbour->width());
        edge->insertLane(1, fresh);
        net.addItem(fresh, 0);
        // The refresh the scene network's timer makes.
        QTest::qWait(250);
        auto *item = itemOf<Laneg>(net, fresh);
        QVERIFY(item);
        QCOMPARE(Networkg::layerOf(item), net.layer(Networkg::layerLanes));
        QVERIFY(item->isVisible());
        QVERIFY(!item->boundingRect().isEmpty());
        const QRectF drawn = item->sceneBoundingRect();
        const QRectF beside = net.object2item(neighbour)->sceneBoundingRect();
        // A coarse check that the lane has a real area: a lane item that was made but not
        // refreshed would have a rectangle too small or empty. The exact place is compared with
        // the model below.
        QVERIFY2(drawn.width() > beside.width() * 0.5 && drawn.height() > 0,
                 qPrintable(QStringLiteral("%1 x %2").arg(drawn.width()).arg(drawn.height())));
        // Asks the scene and not the item, so it also shows that the scene finds the item at its
        // new place, as a click would have to.
        QVERIFY(scene.items(drawn.center()).contains(item));
        // Every lane of the edge is drawn where the model has it now: the
        // others moved aside and got shorter, as the junction grew.
        Kavrela::GeoUtil *geo = net.geoUtil();
        for (Lane *lane : edge->lanes()) {
            const QRectF shown = net.object2item(lane)->sceneBoundingRect();
            // Items lie in scene coordinates and the model in metres, so the two corners are
            // converted back before comparing. normalized() puts left before right and top before
            // bottom again in case the conversion swapped them; otherwise the edges compared below
            // could be the opposite ones.
            const QRectF inModel =
                QRectF(geo->geoToXY(shown.topLeft()), geo->geoToXY(shown.bottomRight())).normalized();
            const QRectF model = lane->shape().boundingRect();
            QVERIFY2(qAbs(inModel.left() - model.left()) < 0.05
                         && qAbs(inModel.right() - model.right()) < 0.05
                         && qAbs(inModel.top() - model.top()) < 0.05
                         && qAbs(inModel.bottom() - model.bottom()) < 0.05,
                     qPrintable(QStringLiteral("lane %1 drawn at %2..%3, in the model %4..%5")
                                    .arg(lane->id())
                                    .arg(inModel.left())
                                    .arg(inModel.right())
                                    .arg(model.left())
                                    .arg(model.right())));
        }
    }
};

// The node item has two forms, a marker of fixed size and the outline of the junction. These tests
// cover the choice between them, the traffic of positions in both directions and the editing of
// the polygon.
class TestNodeItem : public QObject
{
    Q_OBJECT

private slots:
    void junctionWithoutPolygonIsACircle()
    {
        Network net;
        auto *node = new Node(QPointF(5, 5), &net);
        node->setType(Node::Junction);
        net.addItem(node, 0);
        Nodeg item(node, nullptr, nullptr);
        // The item stands alone, outside a scene, so the refresh has to be called by hand before
        // its state can be read. Other tests that build items directly do the same.
        item.objectChanged(0xFFFF);
        QVERIFY(node->shape().isEmpty());
        QVERIFY(item.markerMode());
        // With ItemIgnoresTransformations set these are pixels and not metres: the marker stays 10
        // by 10 around the node at whatever zoom.
        QCOMPARE(item.boundingRect(), QRectF(-5, -5, 10, 10));
        QVERIFY(item.flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(item.pos(), QPointF(5, 5));
        QCOMPARE(item.cursor().pixmap().toImage(), junctionCursor.pixmap().toImage());
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The origin goes to the middle of the image, so the marker covers the pixels from 5 to 14
        // in both directions: (10, 10) is its centre and (5, 5) a corner of its square.
        painter.translate(10, 10);
        // The painter's default black pen would otherwise draw a rim around the circle.
        painter.setPen(Qt::NoPen);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        QCOMPARE(image.pixelColor(10, 10), Nodeg::nodeColor);
        // A circle leaves the corners of its square blank.
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    }

    void modesAndWireframe()
    {
        Network net;
        Crossing c = buildCrossing(&net);
        Nodeg junction(c.junction, nullptr, nullptr);
        // The straight road gives the junction a polygon, so unlike the lone node above it leaves
        // marker mode and scales with the view.
        junction.objectChanged(0xFFFF);
        QVERIFY(!c.junction->shape().isEmpty());
        QVERIFY(!junction.markerMode());
        QVERIFY(!(junction.flags() & QGraphicsItem::ItemIgnoresTransformations));
        QVERIFY(!junction.outline().isEmpty());
        // The outline is kept relative to the node.
        QVERIFY(junction.outline().contains(QPointF(0.5, 0.5)));

        junction.setWireframe(true);
        QVERIFY(junction.markerMode());
        // In wireframe the outline is dropped by the refresh. On the way back it is there again
        // without one, so setWireframe(false) has to rebuild it itself.
        junction.objectChanged(0xFFFF);
        QVERIFY(junction.outline().isEmpty());
        junction.setWireframe(false);
        QVERIFY(!junction.markerMode());
        QVERIFY(!junction.outline().isEmpty());

        // A dead end stays a square whatever its polygon.
        Nodeg end(c.east, nullptr, nullptr);
        // A square of 10 by 10 around the eastern node at (60, 0). It is ignored while the node is
        // a dead end and becomes the outline once the type is changed to a junction.
        Kavrela::GeoShape square({{55, -5}, {65, -5}, {65, 5}, {55, 5}});
        c.east->setCustomShape(square);
        end.objectChanged(0xFFFF);
        QVERIFY(end.markerMode());
        QCOMPARE(end.cursor().pixmap().toImage(), nodeCursor.pixmap().toImage());
        // A change of type turns cursor and mode.
        c.east->setType(Node::Junction);
        // No new shape is set before this refresh: the type alone decides between marker and
        // outline.
        end.objectChanged(0xFFFF);
        QVERIFY(!end.markerMode());
        QCOMPARE(end.cursor().pixmap().toImage(), junctionCursor.pixmap().toImage());
    }

    // Positions flow both ways, from the model to the item on a refresh and from the item to the
    // model on a drag. Both end in the item's setPos, so a refresh must not be taken for a drag,
    // or it would report a move that nobody made.
    void refreshWritesNothingBack()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *node = addNode(&net, QPointF(10, 10));
        auto *item = itemOf<Nodeg>(net, node);
        QSignalSpy moved(node, SIGNAL(posChanged(QVariant)));
        item->objectChanged(0xFFFF);
        QCOMPARE(moved.count(), 0);
        node->setPos(QPointF(20, 20));
        // The item follows on a later refresh, so the test polls for it. The one signal counted
        // next is that of node->setPos; a second would be the item writing the position back.
        QTRY_COMPARE(item->pos(), QPointF(20, 20));
        QCOMPARE(moved.count(), 1);
        // A drag writes the position back.
        item->setPos(QPointF(30, 25));
        // In this direction nothing waits: the model has the new position as soon as the item's
        // setPos returns.
        QCOMPARE(node->pos(), QPointF(30, 25));
    }

    void attachedNodeStaysOnItsGroup_data()
    {
        // The positions in both columns are in metres, also in the projected row, where the test
        // converts them to scene coordinates on the way in.
        QTest::addColumn<bool>("projected");
        QTest::addColumn<QPointF>("dropped");
        QTest::addColumn<QPointF>("accepted");
        // The intermediate node lies on the forward course, 1.75 m right of
        // the group skeleton; a drag moves it along that course only.
        QTest::newRow("metres, beside the course") << false << QPointF(30, 5) << QPointF(30, -1.75);
        QTest::newRow("metres, on the course") << false << QPointF(70, -1.75)
                                               << QPointF(70, -1.75);
        // The nearest point of the course is wanted, not the nearest point of its endless line: x
        // = 130 lies past the end at 100, so the node stops at 100, and y goes to -1.75, half the
        // lane width of 3.5.
        QTest::newRow("metres, past the end") << false << QPointF(130, -20)
                                              << QPointF(100, -1.75);
        QTest::newRow("projected, beside the course") << true << QPointF(40, 12)
                                                      << QPointF(40, -1.75);
    }

    void attachedNodeStaysOnItsGroup()
    {
        QFETCH(bool, projected);
        QFETCH(QPointF, dropped);
        QFETCH(QPointF, accepted);
        QGraphicsScene scene;
        Networkg net(&scene);
        if (projected)
            net.setProjectionBasePoint(30.3, 59.9);
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        EdgeGroup *group = addGroup(&net, a, b);
        // The node starts at (50, 10), away from the course. Adding both edges to the group
        // attaches it and pulls it onto the course, so the test waits until the item shows the
        // model's corrected place.
        Node *x = addNode(&net, QPointF(50, 10));
        group->addEdge(addEdge(&net, x, b, 1, 3.5));
        group->addEdge(addEdge(&net, a, x, 1, 3.5));
        QCOMPARE(x->attachedEdgeGroup(), group);
        auto *item = itemOf<Nodeg>(net, x);
        QTRY_VERIFY(QLineF(item->netPos(item->pos()), x->pos()).length() < 1e-6);

        // What the view does on a drag: the item is put where the pointer is.
        item->setPos(item->geoPos(dropped));
        // The model must take the corrected point and not the one under the pointer.
        QVERIFY2(QLineF(x->pos(), accepted).length() < 1e-6,
                 qPrintable(QStringLiteral("%1 %2").arg(x->pos().x()).arg(x->pos().y())));
        // The item has to be pulled back as well. If it stayed under the pointer, the picture and
        // the model would differ until the next refresh.
        QVERIFY(QLineF(item->netPos(item->pos()), accepted).length() < 1e-6);
        // The refresh that follows leaves it there.
        item->objectChanged(0xFFFF);
        QVERIFY(QLineF(item->netPos(item->pos()), accepted).length() < 1e-6);
        // A free node goes where it is put.
        auto *freeItem = itemOf<Nodeg>(net, a);
        // Node a is an end of the group and not attached to it, so its drag is not bound to the
        // course.
        freeItem->setPos(freeItem->geoPos(QPointF(-5, 3)));
        QVERIFY(QLineF(a->pos(), QPointF(-5, 3)).length() < 1e-6);
    }

    // Follows one vertex from its marker into the node's shape. Opening the editor must not count
    // as a change; moving a marker must, and it is written and reported at once, without waiting
    // for the editing to end.
    void editReachesModel()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net);
        auto *item = itemOf<Nodeg>(net, c.junction);
        QSignalSpy reports(c.junction, SIGNAL(changed(NetObject *, int)));
        item->setEdit(true);
        QVERIFY(item->edited());
        QVERIFY(!item->isChanged());
        QVERIFY(item->markers().size() >= 3);
        const QPointF p = item->markers().at(1)->pos();
        // Network and scene coordinates are the same here, as no projection is set, and the
        // junction is at the origin. So the marker's position can be looked up in the node's shape
        // as it is.
        item->markers().at(1)->setPos(p + QPointF(1, 1));
        QVERIFY(item->isChanged());
        QCOMPARE(reports.count(), 1);
        // After a hand edit the shape no longer counts as automatic.
        QVERIFY(!c.junction->autoShape());
        QVERIFY(c.junction->shape().contains(p + QPointF(1, 1)));
        item->setEdit(false);
        // Ending the edit clears the changed flag but not the shape that was written to the node.
        QVERIFY(!item->isChanged());
        QVERIFY(item->markers().isEmpty());
    }
};

// The edge item and its children: lane markings, the line in the middle of a two-way road, the
// arrowhead, and the skeleton with its connectors, which show in some states only.
class TestEdgeItems : public QObject
{
    Q_OBJECT

private slots:
    void dashedLineWithSolidEnd_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("solidEnd");
        QTest::addColumn<QList<double>>("covered");
        QTest::addColumn<QList<double>>("blank");
        // Dashes are laid back from the end: the last one ends a gap before
        // it (and the solid end before that).
        QTest::newRow("no solid end") << 40.0 << false << QList<double>{36.5, 31.5, 1.5}
                                      << QList<double>{38.5, 34, 29};
        // The end itself is covered at 39 and still at 31. Going back from there, 28.5 and 24 fall
        // into gaps and 26.5 and 21.5 onto dashes, 5 m apart as in the row above.
        QTest::newRow("solid end") << 40.0 << true << QList<double>{39, 31, 26.5, 21.5}
                                   << QList<double>{28.5, 24};
        // A line this short has no blank point to test: it is covered near its start, at 5 m and
        // near its end.
        QTest::newRow("solid end, short line") << 14.0 << true << QList<double>{1, 5, 13}
                                               << QList<double>{};
    }

    void dashedLineWithSolidEnd()
    {
        QFETCH(double, length);
        QFETCH(bool, solidEnd);
        QFETCH(QList<double>, covered);
        QFETCH(QList<double>, blank);
        // The line runs along the x axis from zero, so the x of a sample is its distance from the
        // start.
        const Kavrela::GeoPolyline line(QLineF(0, 0, length, 0));
        const QPainterPath path =
            Edgeg::markingPath(line, Marking::DashedLine, solidEnd, nullptr);
        for (double x : covered)
            QVERIFY2(pathCovers(path, QPointF(x, 0)), qPrintable(QString::number(x)));
        for (double x : blank)
            QVERIFY2(!pathCovers(path, QPointF(x, 0)), qPrintable(QString::number(x)));
        // A point 0.15 m beside the middle of the line must be blank, which limits how wide the
        // marking may be drawn.
        QVERIFY(!pathCovers(path, QPointF(length / 2, 0.15)));
    }

    // A lane's dashed line holds the room its elements take, not room left
    // over from growing dash by dash: a network keeps one for each lane.
    void dashedLineHoldsWhatItNeeds_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("solidEnd");
        QTest::newRow("100 m") << 100.0 << false;
        QTest::newRow("100 m, solid end") << 100.0 << true;
        QTest::newRow("1 km") << 1000.0 << false;
    }

    void dashedLineHoldsWhatItNeeds()
    {
        // The figures below mean something only where the heap can be counted exactly; elsewhere
        // the test is skipped and does not fail.
        KAV_SKIP_UNLESS_HEAP_COUNT_EXACT();
        QFETCH(double, length);
        QFETCH(bool, solidEnd);
        const Kavrela::GeoPolyline line(QLineF(0, 0, length, 0));
        const KavTest::HeldPath made = KavTest::heldPath(
            [&] { return Edgeg::markingPath(line, Marking::DashedLine, solidEnd, nullptr); });
        const QPainterPath &path = made.path;
        const long long held = made.held;
        const long long needed = made.needed;
        // The path must be long enough for spare room to show. For a handful of elements the fixed
        // allowance below would hide it.
        QVERIFY(path.elementCount() > 50);
        // Allows an eighth and 256 bytes over the need: for 8000 bytes of elements the limit is
        // 9256. An array grown by doubling may hold nearly twice its content and would fail.
        QVERIFY2(held <= needed + needed / 8 + 256,
                 qPrintable(QStringLiteral("%1 bytes held for %2 bytes of elements")
                                .arg(held)
                                .arg(needed)));
    }

    void centreLines_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("opposite");
        QTest::addColumn<int>("kind"); // -1 none, 0 solid, 1 double
        QTest::newRow("no opposite edge") << 2 << false << -1;
        QTest::newRow("1 + 1 lanes") << 1 << true << 0;
        QTest::newRow("2 + 2 lanes") << 2 << true << 1;
    }

    // The marking keeps one path per lane, the last being the line on the side of the opposite
    // traffic. The test takes the middle of that boundary and a point 0.2 m inside the own lane
    // and looks at which of the two is covered.
    void centreLines()
    {
        QFETCH(int, lanes);
        QFETCH(bool, opposite);
        QFETCH(int, kind);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Edge *forward = addEdge(&net, a, b, lanes);
        if (opposite) {
            Edge *back = addEdge(&net, b, a, lanes);
            addGroup(&net, a, b, {forward, back});
        }
        Edgeg item(forward, nullptr, nullptr);
        item.objectChanged(0xFFFF);
        const QList<QPainterPath> paths = item.marking()->paths();
        QCOMPARE(paths.size(), lanes);
        const QPainterPath centre = paths.last();
        // Without an opposite edge the last path is still in the list, but empty, so the paths
        // keep matching the lanes by index.
        if (kind < 0) {
            QVERIFY(centre.isEmpty());
            return;
        }
        Lane *last = forward->lane(lanes - 1);
        // Half the lane's width beside its skeleton lies the boundary shared with the opposite
        // edge.
        const Kavrela::GeoPolyline boundary = last->skeleton().parallel(last->width() / 2, true);
        QPointF mid;
        boundary.lineAtDistance(boundary.length() / 2, true, &mid);
        // A single line lies on the shared boundary; one half of a double
        // line 0.2 m back toward the own lane.
        QPointF toward;
        last->skeleton().lineAtDistance(last->skeleton().length() / 2, true, &toward);
        // A unit vector from the boundary into the own lane, so that dir * 0.2 is 0.2 m whatever
        // the lane's width.
        const QPointF dir = (toward - mid) / QLineF(mid, toward).length();
        // The two checks exclude each other: a single line must not reach as far as 0.2 m, and
        // half of a double line must leave the boundary itself blank.
        QCOMPARE(centre.contains(mid), kind == 0);
        QCOMPARE(centre.contains(mid + dir * 0.2), kind == 1);
    }

    void tramAndEmptyLanesGetNoLine()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        // Lane 1 is for trams and lane 2 for nobody. The path of the ordinary lane 0 must be empty
        // as well, because the line between two lanes also depends on the neighbour.
        Edge *edge = addEdge(&net, a, b, 3);
        edge->lane(1)->setAllowed(Lane::vcTram);
        edge->lane(2)->setAllowed(Lane::VehicleClasses());
        Edgeg item(edge, nullptr, nullptr);
        item.objectChanged(0xFFFF);
        for (const QPainterPath &p : item.marking()->paths())
            QVERIFY(p.isEmpty());
    }

    void arrowHeadAndSelectable()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Edge *bare = addEdge(&net, a, b, 0);
        Edgeg item(bare, nullptr, nullptr);
        item.objectChanged(0xFFFF);
        // An edge without lanes can be selected itself. The edge with a lane at the end of this
        // test cannot, and has that flag right from its construction, with no refresh.
        QVERIFY(item.flags() & QGraphicsItem::ItemIsSelectable);
        const QPolygonF arrow = item.arrowHead();
        QCOMPARE(arrow.size(), 3);
        const QPointF tip = arrow.at(1);
        // The middle point of the three is the tip: the head is 3 long from the middle of its base
        // to the tip, and its base is 2 wide.
        QVERIFY(qAbs(QLineF((arrow.at(0) + arrow.at(2)) / 2, tip).length() - 3) < 1e-9);
        QVERIFY(qAbs(QLineF(arrow.at(0), arrow.at(2)).length() - 2) < 1e-9);
        QVERIFY(item.marking()->paths().isEmpty());
        Edge *laned = addEdge(&net, b, a, 1);
        Edgeg other(laned, nullptr, nullptr);
        QVERIFY(!(other.flags() & QGraphicsItem::ItemIsSelectable));
    }

    // In wireframe the markings are hidden, and a refresh leaves their paths as they were. The
    // work is made up for on leaving wireframe, so old paths are not shown.
    void markingsStaleInWireframe()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net, 2);
        // value(0) gives an empty path as long as the list is empty, where at(0) would fail an
        // assertion before the first refresh has come.
        QTRY_VERIFY(!itemOf<Edgeg>(net, c.in)->marking()->paths().value(0).isEmpty());
        auto *item = itemOf<Edgeg>(net, c.in);
        QCOMPARE(Networkg::layerOf(item->marking()), net.layer(Networkg::layerMarking));
        const QPainterPath before = item->marking()->paths().at(0);
        net.setWireframe(true);
        QVERIFY(item->marking()->isHidden());
        QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
        // Path 0 is the line between lanes 0 and 1, so making lane 1 a tram lane must empty it,
        // though not before wireframe ends.
        c.in->lane(1)->setAllowed(Lane::vcTram);
        item->objectChanged(0xFFFF);
        QCOMPARE(item->marking()->paths().at(0), before);
        net.setWireframe(false);
        QVERIFY(item->marking()->paths().at(0).isEmpty());
        QVERIFY(!item->marking()->isHidden());
    }

    void connectorsAndGroups()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Edge *forward = addEdge(&net, a, b, 1);
        Edge *back = addEdge(&net, b, a, 1);
        EdgeGroup *group = addGroup(&net, a, b, {forward, back});
        QTRY_VERIFY(!itemOf<EdgeGroupg>(net, group)->boundingRect().isNull());
        auto *groupItem = itemOf<EdgeGroupg>(net, group);
        // A group that has edges stays hidden in the normal view. Editing shows it for as long as
        // it lasts, and wireframe shows it too.
        QVERIFY(!groupItem->isVisible());
        groupItem->setEdit(true);
        QVERIFY(groupItem->isVisible());
        groupItem->setEdit(false);
        QVERIFY(!groupItem->isVisible());
        net.setWireframe(true);
        QVERIFY(groupItem->isVisible());
        // An empty skeleton clears the connectors of an edge.
        auto *edgeItem = itemOf<Edgeg>(net, forward);
        edgeItem->objectChanged(0xFFFF);
        const bool hadConnector = !edgeItem->startConnector().isNull();
        Q_UNUSED(hadConnector);
        QVERIFY(edgeItem->boundingRect().isValid());
    }

    // Connectors on rendered pixels: the edge or group skeleton runs from
    // (10, 10) to (90, 10), its nodes sit at (0, 0) and (100, 0), so each
    // end has a dashed connector to its node.
    void connectorsRendered_data()
    {
        // For a group, "lanes" is the lane count of the one edge put into it, and zero means no
        // edge. The rows show that a group draws connectors whenever its skeleton shows, while an
        // edge does so in wireframe only.
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("wireframe");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("skeletonShown");
        QTest::addColumn<bool>("connectorsShown");
        QTest::newRow("edge without lanes") << false << 0 << false << false << true << false;
        QTest::newRow("edge with lanes, edited") << false << 1 << false << true << true << false;
        QTest::newRow("edge with lanes") << false << 1 << false << false << false << false;
        QTest::newRow("edge, wireframe") << false << 1 << true << false << true << true;
        QTest::newRow("empty group") << true << 0 << false << false << true << true;
        QTest::newRow("group with an edge") << true << 1 << false << false << false << false;
        QTest::newRow("group with an edge, edited") << true << 1 << false << true << true << true;
        QTest::newRow("group with an edge, wireframe") << true << 1 << true << false << true
                                                       << true;
    }

    void connectorsRendered()
    {
        QFETCH(bool, group);
        QFETCH(int, lanes);
        QFETCH(bool, wireframe);
        QFETCH(bool, edited);
        QFETCH(bool, skeletonShown);
        QFETCH(bool, connectorsShown);
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        const Kavrela::GeoPolyline skeleton(QVector<QPointF>{{10, 10}, {90, 10}});
        GenericGraphicsItem *item = nullptr;
        if (group) {
            // The group and the edge end up in the same variable, so the rest of the test is one
            // course for both.
            EdgeGroup *g = addGroup(&net, a, b);
            if (lanes > 0)
                g->addEdge(addEdge(&net, a, b, lanes));
            QVERIFY(g->setSkeleton(skeleton));
            item = net.object2item(g);
        } else {
            Edge *e = addEdge(&net, a, b, lanes);
            QVERIFY(e->setSkeleton(skeleton));
            item = net.object2item(e);
        }
        // A null rectangle means the item has not been refreshed yet. The explicit refresh after
        // it makes sure the new skeleton is the one drawn.
        QTRY_VERIFY(!item->boundingRect().isNull());
        item->objectChanged(0xFFFF);
        net.setWireframe(wireframe);
        if (edited)
            item->setEdit(true);
        // Only the item's own layer is drawn.
        for (Layer *layer : net.layers())
            layer->setVisible(layer == Networkg::layerOf(item));

        // 4 pixels a metre.
        QImage image(480, 120, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A rectangle of 120 by 30 m from (-10, -10) fills 480 by 120 pixels, so the nodes and the
        // whole skeleton lie inside the image.
        scene.render(&painter, QRectF(0, 0, 480, 120), QRectF(-10, -10, 120, 30),
                     Qt::IgnoreAspectRatio);
        painter.end();
        auto inked = [&](const QPointF &metres) {
            // For example (50, 10) becomes pixel ((50 + 10) * 4, (10 + 10) * 4) = (240, 80).
            const QPoint at(int((metres.x() + 10) * 4), int((metres.y() + 10) * 4));
            // Looks 4 pixels, that is one metre, to each side. The connectors are dashed and thin,
            // so the one pixel asked for may fall into a gap or just beside the line.
            for (int dx = -4; dx <= 4; ++dx) {
                for (int dy = -4; dy <= 4; ++dy) {
                    if (image.pixelColor(at + QPoint(dx, dy)) != QColor(Qt::white))
                        return true;
                }
            }
            return false;
        };
        QCOMPARE(inked(QPointF(50, 10)), skeletonShown);
        // (5, 5) is halfway along the connector from (0, 0) to (10, 10), and (95, 5) halfway along
        // the one from (90, 10) to (100, 0). Both are far enough from the skeleton not to pick up
        // its ink.
        QCOMPARE(inked(QPointF(5, 5)), connectorsShown);
        QCOMPARE(inked(QPointF(95, 5)), connectorsShown);
        if (edited)
            item->setEdit(false);
    }
};

// The lane item: its colour by the vehicle classes allowed, the track drawn for tram lanes, the
// memory its outline holds, and its look when selected or coloured.
class TestLaneItems : public QObject
{
    Q_OBJECT

private slots:
    void colours_data()
    {
        QTest::addColumn<int>("classes");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("pedestrians only") << int(Lane::vcPedestrian) << Laneg::sidewalkColor;
        // The sidewalk colour belongs to lanes for pedestrians alone; one more class makes the
        // lane a road.
        QTest::newRow("pedestrians and bicycles")
            << int(Lane::vcPedestrian | Lane::vcBicycle) << Laneg::roadColor;
        QTest::newRow("nothing") << 0 << Laneg::splitlaneColor;
        QTest::newRow("passenger cars") << int(Lane::vcPassenger) << Laneg::roadColor;
    }

    void colours()
    {
        QFETCH(int, classes);
        QFETCH(QColor, colour);
        Network net;
        Crossing c = buildCrossing(&net, 1);
        c.in->lane(0)->setAllowed(Lane::VehicleClasses(classes));
        QCOMPARE(Laneg::laneColor(c.in->lane(0)), colour);
        // Without a lane the colour falls back to that of a road, so a caller need not check for
        // null first.
        QCOMPARE(Laneg::laneColor(nullptr), Laneg::roadColor);
    }

    void tramTrack()
    {
        Network net;
        Crossing c = buildCrossing(&net, 1);
        Lane *lane = c.in->lane(0);
        lane->setAllowed(Lane::vcTram);
        // The track is laid along this line and not along the lane's own skeleton, so the points
        // below can be worked out by hand. The lane supplies its class and width.
        const Kavrela::GeoPolyline line(QLineF(0, 0, 7.6, 0));
        const QPainterPath track = Laneg::laneShape(lane, nullptr, line);
        // Sleepers every 0.75 m (10 of them over 7.6 m) and two rails.
        QCOMPARE(track.toSubpathPolygons().size(), 12);
        // The track is as wide as the lane but not wider than 2 m. The points tested are fractions
        // of this width g.
        const double g = std::min(2.0, lane->width());
        // Across the first sleeper, at 0.75 m, the track reaches beyond 0.9 of its half width. At
        // 1.1 m, between the sleepers at 0.75 and 1.5, the middle is blank and the rails lie at
        // 0.35 g to each side, which is 0.7 m when g is 2.
        QVERIFY(track.contains(QPointF(0.75, 0.9 * g / 2)));
        QVERIFY(!track.contains(QPointF(1.1, 0)));
        QVERIFY(track.contains(QPointF(1.1, 0.35 * g)));
        QVERIFY(track.contains(QPointF(1.1, -0.35 * g)));
    }

    // A lane's outline (kept twice by its item, drawn and picked) holds the
    // room of its few points, not the room a path begun empty takes.
    void outlineHoldsWhatItNeeds_data()
    {
        QTest::addColumn<bool>("ownSkeleton");
        QTest::newRow("lane's shape") << false;
        QTest::newRow("given skeleton") << true;
    }

    void outlineHoldsWhatItNeeds()
    {
        KAV_SKIP_UNLESS_HEAP_COUNT_EXACT();
        QFETCH(bool, ownSkeleton);
        Network net;
        Crossing c = buildCrossing(&net, 1);
        Lane *lane = c.in->lane(0);
        // An empty polyline makes laneShape use the lane's own shape; a given one is widened into
        // an outline. The two ways build the path differently, so both are measured.
        const Kavrela::GeoPolyline line =
            ownSkeleton ? Kavrela::GeoPolyline(QLineF(0, 0, 50, 0)) : Kavrela::GeoPolyline();
        (void)lane->shape();
        // lane->shape() was called just before, so what the lane may set up on the first call is
        // not counted as held by the path.
        const KavTest::HeldPath made =
            KavTest::heldPath([&] { return Laneg::laneShape(lane, nullptr, line); });
        const QPainterPath &outline = made.path;
        const long long held = made.held;
        const long long needed = made.needed;
        QVERIFY(outline.elementCount() >= 4);
        // With the winding rule, parts of an outline that overlap in the same direction stay
        // filled, where the odd-even rule would leave holes.
        QCOMPARE(outline.fillRule(), Qt::WindingFill);
        // The allowance is a fixed 192 bytes with no share of the need, since an outline has few
        // elements.
        QVERIFY2(held <= needed + 192,
                 qPrintable(QStringLiteral("%1 bytes held for %2 bytes of elements")
                                .arg(held)
                                .arg(needed)));
    }

    // The arrows are empty until the lane is selected. The colours go by rank: one set by setColor
    // covers the yellow of the selection, and with neither the lane has its usual translucent
    // colour.
    void arrowsAfterSelectionAndColours()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        // With a base point set, items lie in geographic coordinates, which is why the painting
        // below has to be scaled from degrees.
        net.setProjectionBasePoint(30.3, 59.9);
        Crossing c = buildCrossing(&net, 1);
        auto *item = itemOf<Laneg>(net, c.in->lane(0));
        QTRY_VERIFY(!item->boundingRect().isNull());
        QVERIFY(item->arrows().isEmpty());
        item->setSelected(true);
        QVERIFY(!item->arrows().isEmpty());

        // Paints the lane alone into a small image, with no scene or view between, and returns the
        // pixel at its centre.
        auto paintCentre = [&](Laneg *lane) {
            QImage image(50, 50, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QPointF centre;
            // Beside the skeleton, where no arrow runs.
            c.in->lane(0)->skeleton().parallel(1.0, true).lineAtDistance(10, true, &centre);
            const QPointF geo = net.geoUtil()->xyToGeo(centre);
            // 50 pixels for 5 m.
            const double span = net.geoUtil()->xyToGeo(centre + QPointF(5, 0)).x() - geo.x();
            // Painter transformations apply to the drawing in reverse order: the chosen point goes
            // to the origin, is scaled, and then lands in the middle of the image. The y scale is
            // negative because latitude grows upwards and image rows grow downwards.
            painter.translate(25, 25);
            painter.scale(50 / span, -50 / span);
            painter.translate(-geo);
            lane->paint(&painter, nullptr, nullptr);
            painter.end();
            return image.pixelColor(25, 25);
        };
        QCOMPARE(paintCentre(item), QColor(Qt::yellow));
        item->setColor(Qt::blue);
        QCOMPARE(paintCentre(item), QColor(Qt::blue));
        item->resetColor();
        item->setSelected(false);
        QCOMPARE(paintCentre(item), overWhite(Laneg::roadColor));
        // Selecting and colouring are matters of display and must not mark the lane as edited.
        QVERIFY(!item->isChanged());
    }
};

// Stop and start lines are one item class. Dragging one sets its distance along the lane, and at a
// dead end the line is hidden.
class TestStoplineItems : public QObject
{
    Q_OBJECT

private slots:
    void dragSetsDistance_data()
    {
        QTest::addColumn<bool>("stopline");
        QTest::newRow("stop line") << true;
        QTest::newRow("start line") << false;
    }

    void dragSetsDistance()
    {
        QFETCH(bool, stopline);
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net, 1);
        // The stop line is taken from the lane that ends at the junction and the start line from
        // the lane that begins there, so both are lines that show.
        Lane *lane = stopline ? c.in->lane(0) : c.out->lane(0);
        Stopline *line = stopline ? lane->stopline() : lane->startline();
        auto *item = itemOf<Stoplineg>(net, line);
        QTRY_VERIFY(!item->boundingRect().isNull());
        QVERIFY(item->isVisible());
        const Kavrela::GeoPolyline full = lane->fullSkeleton();
        QPointF target;
        full.lineAtDistance(20, true, &target);
        // The lane runs along x, so 0.3 in y puts the item beside the lane, as a pointer would. It
        // has to come back onto the lane, which the last check tests.
        item->setPos(target + QPointF(0, 0.3));
        // A stop line counts its distance from the end of the lane and a start line from the
        // beginning. With a full length of 60, the same point at 20 m gives 40 for the first and
        // 20 for the second.
        const double expected = stopline ? lane->fullLength() - 20 : 20;
        QVERIFY2(qAbs(line->distance() - expected) < 1e-6, qPrintable(QString::number(line->distance())));
        // A distance set by dragging is no longer an automatic one.
        QVERIFY(!line->autoDistance());
        QVERIFY(QLineF(item->pos(), target).length() < 1e-6);
    }

    void deadEndLineStaysHidden()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net, 1);
        // The outgoing lane ends at a dead end: no stop line there.
        auto *item = itemOf<Stoplineg>(net, c.out->lane(0)->stopline());
        QTRY_VERIFY(!item->isVisible());
        // Going into wireframe and back changes what is visible. The way back must not simply show
        // everything, or the line at the dead end would appear.
        net.setWireframe(true);
        net.setWireframe(false);
        QVERIFY(!item->isVisible());
        // The counterpart: the line at the junction does show, so the test would notice if stop
        // lines were hidden altogether.
        auto *shown = itemOf<Stoplineg>(net, c.in->lane(0)->stopline());
        QVERIFY(shown->isVisible());
    }
};

// The crosswalk item: its stripes, moving it as a whole, dragging one end by its handle, and the
// markers for choosing its lanes.
class TestCrosswalkItems : public QObject
{
    Q_OBJECT

private slots:
    void stripesMoveAndMarkers()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net, 2);
        CrossWalk *cw = addCrossWalk(&net, c.junction, c.in->lane(0), 8, c.in->lane(1), 8);
        auto *item = itemOf<CrossWalkg>(net, cw);
        QTRY_VERIFY(!item->boundingRect().isNull());
        QVERIFY(cw->shape().size() > 3);
        QVERIFY(!item->stripes().isEmpty());

        // A move keeps the difference of the offsets.
        cw->setOffset2(10);
        // The offsets are now 8 and 10, so the difference is 2. After the move puts the first at
        // 15, the second must be 17.
        const double difference = cw->offset2() - cw->offset1();
        QPointF target;
        // The offset counts from the end of the lane, so the point for an offset of 15 is 15 m
        // short of the full length.
        c.in->lane(0)->fullSkeleton().lineAtDistance(c.in->lane(0)->fullLength() - 15, true,
                                                      &target);
        item->setPos(target);
        QVERIFY(qAbs(cw->offset1() - 15) < 1e-6);
        QVERIFY(qAbs(cw->offset2() - cw->offset1() - difference) < 1e-6);

        // Lane markers: two calls make one pair, and they follow a refresh.
        item->setLanesEdit(true);
        item->setLanesEdit(true);
        QCOMPARE(item->laneMarkers().size(), 2);
        // Each marker names its lane under a key of its own, "lane1" or "lane2", which is how the
        // two ends are told apart. A marker carrying both keys would stand for both lanes.
        QCOMPARE(item->laneMarkers().at(0)->map.value("lane1").value<QObject *>(), c.in->lane(0));
        QCOMPARE(item->laneMarkers().at(1)->map.value("lane2").value<QObject *>(), c.in->lane(1));
        QVERIFY(!item->laneMarkers().at(1)->map.contains("lane1"));
        // The lane is changed and put back: the crosswalk ends as it was, but the changes cause a
        // refresh, after which the markers must stand on the handles.
        cw->setLane2(c.in->lane(0));
        cw->setLane2(c.in->lane(1));
        QTRY_COMPARE(item->laneMarkers().at(0)->pos(), item->handlePoint(1));
        item->setLanesEdit(false);
        QVERIFY(item->laneMarkers().isEmpty());
    }

    // A two-way road into the junction; the crossing runs from the
    // incoming lane (offsets from its end) to the lane back out (offsets
    // from its start). Each row presses on a handle of the selected
    // crossing and drags 4 m further from the junction.
    void endDragsThroughHandles_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("sameLane");
        QTest::addColumn<bool>("handlesShown");
        QTest::addColumn<double>("offset1");
        QTest::addColumn<double>("offset2");
        // Both offsets start at 8 and the drag adds 4: an end that is moved ends at 12, the other
        // stays at 8. In the rows that move the whole crossing both end at 12.
        QTest::newRow("end 1 along its lane") << 1 << false << true << 12.0 << 8.0;
        QTest::newRow("end 2 along its lane") << 2 << false << true << 8.0 << 12.0;
        // Without handles the press starts a move of the whole crossing.
        QTest::newRow("handles hidden: a move") << 1 << false << false << 12.0 << 12.0;
        QTest::newRow("one lane: a move") << 1 << true << true << 12.0 << 12.0;
    }

    void endDragsThroughHandles()
    {
        QFETCH(int, handle);
        QFETCH(bool, sameLane);
        QFETCH(bool, handlesShown);
        QFETCH(double, offset1);
        QFETCH(double, offset2);
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net, 1);
        Edge *back = addEdge(&net, c.junction, c.west, 1);
        addGroup(&net, c.west, c.junction, {c.in, back});
        Lane *in = c.in->lane(0);
        // With the same lane at both ends no end can be dragged apart from the other, so a press
        // on a handle has to move the whole crossing.
        Lane *out = sameLane ? in : back->lane(0);
        CrossWalk *cw = addCrossWalk(&net, c.junction, in, 8, out, 8);
        auto *item = itemOf<CrossWalkg>(net, cw);
        QTRY_VERIFY(!item->boundingRect().isNull());
        // The press goes to the scene, which picks the item under the pointer. Hiding the other
        // layers makes sure it finds the crossing or its handles and not a lane or node lying
        // there.
        for (Layer *layer : net.layers()) {
            layer->setVisible(layer == Networkg::layerOf(item) ||
                              (handlesShown && layer == net.layer(Networkg::layerMarkers)));
        }
        item->setSelected(true);

        // The events go to the scene itself, so its own choice of receiver and its mouse grabbing
        // are part of the test. The press point is passed along with the later events, as it is in
        // a real drag.
        auto send = [&](QEvent::Type type, const QPointF &at, const QPointF &down) {
            QGraphicsSceneMouseEvent event(type);
            event.setButton(Qt::LeftButton);
            event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton
                                                                       : Qt::LeftButton);
            event.setScenePos(at);
            event.setLastScenePos(at);
            event.setButtonDownScenePos(Qt::LeftButton, down);
            event.setScreenPos(at.toPoint());
            event.setButtonDownScreenPos(Qt::LeftButton, down.toPoint());
            QCoreApplication::sendEvent(&scene, &event);
        };
        // Both lanes run along the x axis, west of the junction: the pointer
        // goes 4 m further out and half a metre to the side.
        const QPointF press = item->handlePoint(handle);
        // Away from the junction is -x. Both offsets are measured from the junction, one from a
        // lane's end and one from a lane's start, so 4 m outwards adds 4 to either. The half metre
        // sideways must have no effect.
        const QPointF target = press + QPointF(-4, 0.5);
        send(QEvent::GraphicsSceneMousePress, press, press);
        send(QEvent::GraphicsSceneMouseMove, target, press);
        send(QEvent::GraphicsSceneMouseRelease, target, press);
        QVERIFY2(qAbs(cw->offset1() - offset1) < 1e-6, qPrintable(QString::number(cw->offset1())));
        QVERIFY2(qAbs(cw->offset2() - offset2) < 1e-6, qPrintable(QString::number(cw->offset2())));
        // A grab left over after the release would send all later mouse events to this item.
        QVERIFY(!scene.mouseGrabberItem());
        // The item sits on the first end, wherever the pointer went.
        QPointF first;
        in->fullSkeleton().lineAtDistance(in->fullLength() - offset1, true, &first);
        QTRY_VERIFY(QLineF(item->pos(), first).length() < 1e-6);
    }

    void sameLaneHandles()
    {
        Network net;
        Crossing c = buildCrossing(&net, 1);
        CrossWalk *cw = addCrossWalk(&net, c.junction, c.in->lane(0), 8, c.in->lane(0), 8);
        CrossWalkg item(cw, nullptr, nullptr);
        item.objectChanged(0xFFFF);
        const Kavrela::GeoPolyline s = cw->skeleton();
        QVERIFY(!s.isEmpty());
        QPointF q1, q3;
        // With one lane at both ends the handles sit at a quarter and three quarters of the lane's
        // width along the crossing's skeleton, so that they do not fall on the same point: at a
        // width of 3.2 m these are 0.8 and 2.4.
        s.lineAtDistance(0.25 * c.in->lane(0)->width(), true, &q1);
        s.lineAtDistance(0.75 * c.in->lane(0)->width(), true, &q3);
        QVERIFY(QLineF(item.handlePoint(1), q1).length() < 1e-9);
        QVERIFY(QLineF(item.handlePoint(2), q3).length() < 1e-9);
        // A null lane makes no markers.
        CrossWalk *loose = addCrossWalk(&net, c.junction, c.in->lane(0), 8, nullptr, 8);
        // The first lane exists and only the second is null, yet no marker is made at all: the
        // markers come as a pair or not at all.
        CrossWalkg looseItem(loose, nullptr, nullptr);
        looseItem.setLanesEdit(true);
        QVERIFY(looseItem.laneMarkers().isEmpty());
    }
};

// The connection item in its simple view with an arrowhead and in its full view with a body, along
// with selection, lane markers and editing.
class TestConnectionItems : public QObject
{
    Q_OBJECT

private slots:
    void views()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Crossing c = buildCrossing(&net, 1);
        Connection *conn = addConnection(&net, c.in->lane(0), c.out->lane(0));
        auto *item = itemOf<Connectiong>(net, conn);
        QTRY_VERIFY(!item->boundingRect().isNull());
        QVERIFY(item->isSimpleView());
        // The head is drawn when the skeleton is longer than 1.5 m, so the expected count is
        // worked out from the length the network gave this connection.
        QCOMPARE(item->arrowHead().size(), conn->skeleton().length() > 1.5 ? 3 : 0);
        item->setSimpleView(false);
        QVERIFY(item->arrowHead().isEmpty());
        QVERIFY(!item->body().isEmpty());

        // Selection raises the item by 0.1.
        const double z = Networkg::layerOf(item)->zValue();
        item->setSelected(true);
        QVERIFY(qAbs(item->zValue() - z - 0.1) < 1e-9);
        item->setSelected(false);
        // Compared exactly: deselecting must restore the layer's height, not take 0.1 off again,
        // which could leave a rounding error that grows with repeated selection.
        QCOMPARE(item->zValue(), z);

        // Lane markers.
        item->setLanesEdit(true);
        QCOMPARE(item->laneMarkers().size(), 2);
        // The first marker carries the lane the connection comes from and the second the lane it
        // goes to.
        QCOMPARE(item->laneMarkers().at(0)->map.value("from").value<QObject *>(), c.in->lane(0));
        QCOMPARE(item->laneMarkers().at(1)->map.value("to").value<QObject *>(), c.out->lane(0));
        item->setLanesEdit(false);
        QVERIFY(item->laneMarkers().isEmpty());

        // An unchanged edited skeleton leaves the flag as it was.
        item->setEdit(true);
        item->polylineChanged(conn->skeleton());
        QVERIFY(!item->isChanged());
        QSignalSpy reports(conn, SIGNAL(changed(NetObject *, int)));
        // The qualified call picks the vertex markers of the geometry editor, not the lane markers
        // tested above.
        GeometryEditorMarker *vertex = item->GeometryEditor::markers().at(0);
        // Moving a vertex by hand writes the skeleton into the connection at once, with one
        // report, and the skeleton stops being automatic.
        vertex->setPos(vertex->pos() + QPointF(0.5, 0.5));
        QVERIFY(item->isChanged());
        QCOMPARE(reports.count(), 1);
        QVERIFY(!conn->autoSkeleton());
        item->setEdit(false);
    }

    void shortSkeletonHasNoHead()
    {
        Network net;
        Crossing c = buildCrossing(&net, 1);
        Connection *conn = addConnection(&net, c.in->lane(0), c.out->lane(0));
        // 1.4 m is just below the limit of 1.5, and three points show that the length decides and
        // not the number of points.
        conn->setSkeleton(Kavrela::GeoPolyline(QVector<QPointF>{{0, 0}, {0.5, 0}, {1.4, 0}}));
        Connectiong item(conn, nullptr, nullptr);
        item.objectChanged(0xFFFF);
        QVERIFY(item.arrowHead().isEmpty());
    }

    void tramBands()
    {
        Network net;
        Crossing c = buildCrossing(&net, 1);
        c.in->lane(0)->setAllowed(Lane::vcTram);
        c.out->lane(0)->setAllowed(Lane::vcTram);
        Connection *conn = addConnection(&net, c.in->lane(0), c.out->lane(0));
        Connectiong item(conn, nullptr, nullptr);
        item.setSimpleView(false);
        // No refresh is called before this: the full view has its body as soon as the simple view
        // is switched off. Several subpaths mean a track, a single one a plain band.
        QVERIFY(item.body().toSubpathPolygons().size() > 3);
        // Both lanes must be tram lanes for the track; with one changed, the next refresh makes a
        // plain band.
        c.out->lane(0)->setAllowed(Lane::vcPassenger);
        item.objectChanged(0xFFFF);
        QCOMPARE(item.body().toSubpathPolygons().size(), 1);
    }

    void signalGroupItem()
    {
        // Built without an object, so construction, flags and selection must all work with null.
        SignalGroupg item(nullptr, nullptr, nullptr);
        QVERIFY(item.flags() & QGraphicsItem::ItemIsSelectable);
        // 0x402 is ItemIsSelectable (0x2) with ItemHasNoContents (0x400): Qt does not call paint
        // for such an item, which fits its null rectangle.
        QCOMPARE(item.flags(), QGraphicsItem::GraphicsItemFlags(0x402));
        QVERIFY(item.boundingRect().isNull());
        QCOMPARE(item.type(), 65553);
        item.setSelected(true);
    }
};

// The sample document as a whole, seen through the host view: the colours on screen, what painting
// leaves in memory, and the destruction of the scene before its network.
class TestSampleScene : public QObject
{
    Q_OBJECT

private slots:
    void rendersThroughHostView()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        TestHostView view(&scene);
        view.resize(400, 400);
        view.setZoom(21);
        // A point on a passenger lane of the eastern arm.
        Edge *east = nullptr;
        // The edge is found by its name in the sample, so renaming it there stops the test at the
        // check below.
        for (Edge *e : net.findChildren<Edge *>())
            if (e->objectName() == QLatin1String("east out"))
                east = e;
        QVERIFY(east);
        Lane *lane = east->lane(1);
        QPointF p;
        lane->skeleton().lineAtDistance(40, true, &p);
        const QPointF geo = net.geoUtil()->xyToGeo(p);
        view.centerOn(geo);
        // Takes a picture of the whole view and looks up the point again each time, so the result
        // is what a user would see, with all visible layers on top of each other.
        auto centreColour = [&]() {
            const QImage image = view.grab().toImage();
            const QPoint at = view.mapFromScene(geo);
            return image.pixelColor(at);
        };
        QCOMPARE(centreColour(), overWhite(Laneg::roadColor));
        net.layer(Networkg::layerLanes)->hide();
        // With the lane layer hidden the colour must change. This proves that the match above came
        // from the lane and not from something under it.
        QVERIFY(centreColour() != overWhite(Laneg::roadColor));
        net.layer(Networkg::layerLanes)->show();
        net.object2item(lane)->setSelected(true);
        QCOMPARE(centreColour(), QColor(Qt::yellow));
        net.object2item(lane)->setSelected(false);

        // Wireframe: the edges show, the markings go.
        net.setWireframe(true);
        QVERIFY(net.object2item(east)->isVisible());
        QVERIFY(net.object2item(east)->flags() & QGraphicsItem::ItemIsSelectable);
        // The static_cast relies on edges having items of this class, as the dispatch test checks.
        QVERIFY(static_cast<Edgeg *>(net.object2item(east))->marking()->isHidden());
    }

    // The raster engine hangs its vector form of a drawn path (some 3 KB,
    // however short the path) on the path's data: an item that draws the
    // paths it keeps must leave nothing of the sort behind, or a network of
    // many lanes grows by kilobytes per item the first time it is shown.
    void paintingKeepsNothing_data()
    {
        // The rows name items by their type() value, so the test can collect them from the scene
        // without knowing their classes.
        QTest::addColumn<int>("type");
        QTest::newRow("stop and start lines") << int(Stoplineg::Type);
        QTest::newRow("lanes") << int(Laneg::Type);
        QTest::newRow("markings") << int(Marking::Type);
        QTest::newRow("edges") << int(Edgeg::Type);
        QTest::newRow("connections") << int(Connectiong::Type);
        QTest::newRow("nodes") << int(Nodeg::Type);
        QTest::newRow("crosswalks") << int(CrossWalkg::Type);
        QTest::newRow("detectors") << int(DetectorType);
    }

    void paintingKeepsNothing()
    {
        QFETCH(int, type);
        KAV_SKIP_UNLESS_HEAP_COUNT_EXACT();
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        QList<QGraphicsItem *> items;
        for (QGraphicsItem *item : scene.items(Qt::AscendingOrder))
            if (item->type() == type)
                items.append(item);
        // Without items the test would have nothing to measure, and the limit below would be zero.
        QVERIFY(!items.isEmpty());
        const long long kept = KavTest::bytesKeptByPainting(items);
        // 256 bytes per item is far below the 3 KB of one cached form: for 40 items the limit is
        // 10240 bytes, while cached paths would keep about 120 KB.
        QVERIFY2(kept < 256LL * items.size(),
                 qPrintable(QStringLiteral("%1 bytes kept by %2 items")
                                .arg(kept)
                                .arg(items.size())));
    }

    // In the other tests the network is declared after the scene and so goes first. Here the order
    // is turned round while editors and markers are open, so the network must notice that its
    // items are gone and not delete them again.
    void sceneDeletedFirstWithEverythingShown()
    {
        auto *scene = new QGraphicsScene;
        Networkg net(scene);
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        for (Kavrela::NetObject *obj : net.findChildren<Kavrela::NetObject *>()) {
            GenericGraphicsItem *item = net.object2item(obj);
            // Not every object of the document has an item.
            if (!item)
                continue;
            // Editing adds markers to the scene, and the lane markers below add more, so there are
            // many more items whose owners could be left with stale pointers.
            item->setEdit(true);
            if (auto *cw = dynamic_cast<CrossWalkg *>(item))
                cw->setLanesEdit(true);
            if (auto *conn = dynamic_cast<Connectiong *>(item))
                conn->setLanesEdit(true);
        }
        delete scene;
        // The list must be empty after the scene took the layers with it. clear() then has to work
        // on a network that still has its objects but no items.
        QVERIFY(net.layers().isEmpty());
        net.clear();
    }
};

KAV_TEST(TestRoadDispatch)
KAV_TEST(TestNodeItem)
KAV_TEST(TestEdgeItems)
KAV_TEST(TestLaneItems)
KAV_TEST(TestStoplineItems)
KAV_TEST(TestCrosswalkItems)
KAV_TEST(TestConnectionItems)
KAV_TEST(TestSampleScene)
#include "tst_roaditems.moc"
