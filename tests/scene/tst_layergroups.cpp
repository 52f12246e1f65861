// Items of the larger layers in groups below their layer: stacking, layer
// visibility and opacity, removal, clearing and the order of deletion.
#include "../road/roadfixtures.h"
#include "markerpixels.h"
#include "testregistry.h"

#include "connectiong.h"
#include "genericgraphicsitem.h"
#include "layer.h"
#include "networkg.h"
#include "nodeg.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

#include <memory>

using namespace Kavrelga;
using namespace RoadTest;

namespace {

// The node items of the scene from bottom to top.
QList<QGraphicsItem *> nodeItemsBottomUp(QGraphicsScene &scene)
{
    QList<QGraphicsItem *> out;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() == NodeType)
            out.append(item);
    }
    return out;
}

// The groups of items of layer (also those held by groups of groups), and
// the groups of groups with count.
int groupsOf(const Layer *layer, int *groupsOfGroups = nullptr)
{
    int n = 0;
    int outer = 0;
    for (QGraphicsItem *child : layer->childItems()) {
        if (child->type() != LayerGroup::Type)
            continue;
        if (static_cast<LayerGroup *>(child)->holdsGroups()) {
            ++outer;
            for (QGraphicsItem *inner : child->childItems())
                n += inner->type() == LayerGroup::Type ? 1 : 0;
        } else {
            ++n;
        }
    }
    if (groupsOfGroups)
        *groupsOfGroups = outer;
    return n;
}

// A selectable square of 10 x 10 scene units at (x, y) below parent.
QGraphicsRectItem *square(double x, double y, QGraphicsItem *parent)
{
    auto *item = new QGraphicsRectItem(0, 0, 10, 10, parent);
    item->setPos(x, y);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setBrush(Qt::black);
    item->setPen(Qt::NoPen);
    return item;
}

// A black square of 10 x 10 scene units that reports its changes as the
// network's items do.
class ReportingSquare : public GenericGraphicsItem
{
public:
    ReportingSquare(double x, double y, QGraphicsItem *parent)
        : GenericGraphicsItem(parent, nullptr)
    {
        setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
        setPos(x, y);
    }
    void objectChanged(int) override {}
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(m_rect, Qt::black);
    }
    void setRect(const QRectF &rect)
    {
        prepareGeometryChange();
        m_rect = rect;
    }

private:
    QRectF m_rect{0, 0, 10, 10};
};

// Checks that every group below parent holds at most the given number of
// items (groups of items) or of groups (groups of groups), holds something,
// and bounds its children; the deepest level found.
int checkGroups(const QGraphicsItem *parent, int groupSize, int *deepest)
{
    int bad = 0;
    for (QGraphicsItem *child : parent->childItems()) {
        if (child->type() != LayerGroup::Type)
            continue;
        const auto *group = static_cast<const LayerGroup *>(child);
        *deepest = std::max(*deepest, group->level());
        const int limit = group->holdsGroups() ? 16 : groupSize;
        if (child->childItems().isEmpty() || child->childItems().size() > limit)
            ++bad;
        for (QGraphicsItem *inner : child->childItems()) {
            QRectF r = inner->boundingRect() | inner->childrenBoundingRect();
            r = inner->mapRectToParent(r);
            if (!group->boundingRect().contains(r))
                ++bad;
            if (group->holdsGroups()
                && (inner->type() != LayerGroup::Type
                    || static_cast<LayerGroup *>(inner)->level() != group->level() - 1))
                ++bad;
        }
        bad += checkGroups(child, groupSize, deepest);
    }
    return bad;
}

// How the scene is asked for the items at a place: at a point, in a small
// square (as the editors pick), and by a rubber band.
bool foundAt(QGraphicsScene &scene, QGraphicsItem *item, const QPointF &p)
{
    if (!scene.items(p).contains(item))
        return false;
    const QRectF square(p - QPointF(1, 1), QSizeF(2, 2));
    if (!scene.items(square, Qt::IntersectsItemBoundingRect).contains(item))
        return false;
    QPainterPath band;
    band.addRect(square);
    scene.setSelectionArea(band);
    const bool selected = item->isSelected();
    scene.clearSelection();
    return selected;
}

// The colour drawn at scene point p.
QColor drawnAt(QGraphicsScene &scene, const QPointF &p)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 20, 20), QRectF(p - QPointF(10, 10), QSizeF(20, 20)));
    painter.end();
    return image.pixelColor(10, 10);
}

// A view that keeps the regions it was asked to repaint.
class RecordingView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted += event->region();
        QGraphicsView::paintEvent(event);
    }
};

} // namespace

class TestLayerGroups : public QObject
{
    Q_OBJECT

private slots:
    void itemsStackInCreationOrder_data()
    {
        QTest::addColumn<int>("groupSize");
        QTest::newRow("flat") << 0;
        QTest::newRow("one per group") << 1;
        QTest::newRow("two per group") << 2;
        QTest::newRow("all in one group") << 256;
    }
    void itemsStackInCreationOrder()
    {
        QFETCH(int, groupSize);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerNodes);
        layer->setGroupSize(groupSize);
        QList<Node *> nodes;
        QList<QGraphicsItem *> items;
        for (int i = 0; i < 5; ++i) {
            nodes << addNode(&net, QPointF(i * 0.5, 0));
            items << net.object2item(nodes.last());
            QVERIFY(items.last());
        }
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(Networkg::layerOf(items.at(i)), layer);
            QCOMPARE(net.item2object(items.at(i)), static_cast<Kavrela::NetObject *>(nodes.at(i)));
            QGraphicsItem *parent = items.at(i)->parentItem();
            if (groupSize == 0) {
                QCOMPARE(parent, static_cast<QGraphicsItem *>(layer));
            } else {
                QCOMPARE(parent->type(), int(LayerGroup::Type));
                QCOMPARE(Layer::fromParent(parent), layer);
                // A group of groups between the group and the layer.
                QGraphicsItem *outer = parent->parentItem();
                QCOMPARE(outer->type(), int(LayerGroup::Type));
                QVERIFY(static_cast<LayerGroup *>(outer)->holdsGroups());
                QCOMPARE(outer->parentItem(), static_cast<QGraphicsItem *>(layer));
                QVERIFY(outer->flags() & QGraphicsItem::ItemContainsChildrenInShape);
                QVERIFY(outer->boundingRect().contains(parent->boundingRect()));
                QVERIFY(parent->childItems().size() <= groupSize);
                QVERIFY(parent->flags() & QGraphicsItem::ItemHasNoContents);
                QVERIFY(parent->flags() & QGraphicsItem::ItemContainsChildrenInShape);
                QVERIFY(parent->boundingRect().contains(
                    parent->mapRectFromItem(items.at(i), items.at(i)->boundingRect())));
            }
        }
        QCOMPARE(layer->items(), items);
        QCOMPARE(nodeItemsBottomUp(scene), items);

        // The layer's visibility and opacity reach every item.
        layer->setVisible(false);
        for (QGraphicsItem *item : qAsConst(items))
            QVERIFY(!item->isVisible());
        layer->setVisible(true);
        layer->setOpacity(0.5);
        for (QGraphicsItem *item : qAsConst(items)) {
            QVERIFY(item->isVisible());
            QCOMPARE(item->effectiveOpacity(), 0.5);
        }

        // A removal keeps the order of the others; a new item goes on top.
        delete nodes.takeAt(2);
        items.removeAt(2);
        nodes << addNode(&net, QPointF(3, 0));
        items << net.object2item(nodes.last());
        QCOMPARE(layer->items(), items);
        QCOMPARE(nodeItemsBottomUp(scene), items);
    }

    void raisedItemAboveTheWholeLayer_data()
    {
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<int>("count");
        QTest::newRow("flat") << 0 << 4;
        QTest::newRow("one per group") << 1 << 4;
        QTest::newRow("two per group") << 2 << 4;
        QTest::newRow("in several groups of groups") << 1 << 40;
    }
    void raisedItemAboveTheWholeLayer()
    {
        QFETCH(int, groupSize);
        QFETCH(int, count);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setGroupSize(groupSize);
        QList<QGraphicsItem *> items;
        for (int i = 0; i < count; ++i)
            items << new QGraphicsRectItem(0, 0, 10, 10, layer->itemParent());
        auto topAtCentre = [&] { return scene.items(QPointF(5, 5)).value(0); };
        QCOMPARE(topAtCentre(), items.last());

        Layer::raiseInLayer(items.at(0), true);
        QCOMPARE(items.at(0)->zValue(), layer->zValue() + 0.1);
        QCOMPARE(topAtCentre(), items.at(0));
        Layer::raiseInLayer(items.at(1), true);
        QCOMPARE(topAtCentre(), items.at(1));
        Layer::raiseInLayer(items.at(1), false);
        QCOMPARE(items.at(1)->zValue(), layer->zValue());
        QCOMPARE(topAtCentre(), items.at(0));
        Layer::raiseInLayer(items.at(0), false);
        QCOMPARE(items.at(0)->zValue(), layer->zValue());
        if (groupSize > 0) {
            // Lowered, the groups are level again and the last item is on
            // top.
            for (QGraphicsItem *child : layer->childItems()) {
                QCOMPARE(child->zValue(), 0.0);
                for (QGraphicsItem *inner : child->childItems()) {
                    if (inner->type() == LayerGroup::Type)
                        QCOMPARE(inner->zValue(), 0.0);
                }
            }
            QCOMPARE(topAtCentre(), items.last());
        }
    }

    // A group's area follows its items: a look-up, a rubber band and the
    // drawing find an item wherever it went, also after the group's area
    // was last asked for.
    void lookUpsFollowTheItems_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("moved far away") << "move";
        QTest::newRow("geometry grown") << "grow";
        QTest::newRow("new item far away") << "add";
        QTest::newRow("placed into a far group") << "regroup";
        QTest::newRow("taken out of its group") << "ungroup";
        QTest::newRow("in a group drawn in pixels") << "pixels";
    }
    void lookUpsFollowTheItems()
    {
        QFETCH(QString, change);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setGroupSize(2);
        QList<QGraphicsRectItem *> items;
        // Twenty groups in two groups of groups: the item that changes lies
        // in the first, the group it may go to in the second.
        for (int i = 0; i < 40; ++i)
            items << square(i * 100, 0, layer->itemParent());
        int groupsOfGroups = 0;
        QCOMPARE(groupsOf(layer, &groupsOfGroups), 20);
        QCOMPARE(groupsOfGroups, 2);
        // Everything looked up once: the scene holds the groups' areas now.
        for (QGraphicsRectItem *item : qAsConst(items))
            QVERIFY(foundAt(scene, item, item->pos() + QPointF(5, 5)));
        QVERIFY(!foundAt(scene, items.at(0), QPointF(5005, 5)));

        QGraphicsRectItem *item = items.at(0);
        QPointF at(5005, 5);
        if (change == "move") {
            item->setPos(5000, 0);
        } else if (change == "grow") {
            item->setRect(0, 0, 5010, 10);
        } else if (change == "add") {
            item = new QGraphicsRectItem(QRectF(5000, 0, 10, 10));
            item->setFlag(QGraphicsItem::ItemIsSelectable);
            item->setBrush(Qt::black);
            item->setPen(Qt::NoPen);
            item->setParentItem(layer->itemParent());
        } else if (change == "regroup") {
            items.last()->setPos(5000, 0);
            item->setParentItem(items.last()->parentItem());
            at = QPointF(5, 5); // it stays where it was drawn
        } else if (change == "ungroup") {
            item->setParentItem(layer);
            item->setPos(5000, 0);
        } else if (change == "pixels") {
            // Ten pixels wide at a hundred pixels per unit: found within its
            // pixels, not beside them.
            item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
            item->setPos(5000, 0);
            QGraphicsView view(&scene);
            view.setTransform(QTransform::fromScale(100, 100));
            const QTransform device = view.viewportTransform();
            QVERIFY(scene.items(QPointF(5000.05, 0.05), Qt::IntersectsItemShape,
                                Qt::DescendingOrder, device)
                        .contains(item));
            QVERIFY(!scene.items(QPointF(5000.15, 0.05), Qt::IntersectsItemShape,
                                 Qt::DescendingOrder, device)
                         .contains(item));
            QImage image(20, 20, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            view.centerOn(5000, 0);
            const QPoint c = view.mapFromScene(QPointF(5000, 0));
            view.render(&painter, QRectF(0, 0, 20, 20), QRect(c - QPoint(10, 10), QSize(20, 20)));
            painter.end();
            QCOMPARE(image.pixelColor(15, 15), QColor(Qt::black));
            QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
            return;
        }
        QVERIFY(foundAt(scene, item, at));
        QCOMPARE(drawnAt(scene, at), QColor(Qt::black));
        for (QGraphicsRectItem *other : qAsConst(items)) {
            if (other != item && other != items.last())
                QVERIFY(foundAt(scene, other, other->pos() + QPointF(5, 5)));
        }
    }

    // In a layer whose items report their changes the groups of groups are
    // held by groups of higher levels, and a group's area is looked at again
    // only after a report: look-ups still find every item wherever it went.
    void reportingLayerFollowsItems_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "";
        QTest::newRow("moved far away") << "move";
        QTest::newRow("geometry grown") << "grow";
        QTest::newRow("new item far away") << "add";
        QTest::newRow("placed into a far group") << "regroup";
        QTest::newRow("most removed") << "remove";
    }
    void reportingLayerFollowsItems()
    {
        QFETCH(QString, change);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setReportsChanges(true);
        layer->setGroupSize(2);
        // 300 groups of items: a first group of groups at the top (32
        // items), then one of level 2 (512 items), then one of level 3.
        QList<QGraphicsItem *> items;
        for (int i = 0; i < 600; ++i)
            items << new ReportingSquare((i % 30) * 100, (i / 30) * 100, layer->itemParent());
        QList<int> topLevels;
        for (QGraphicsItem *child : layer->childItems()) {
            if (child->type() == LayerGroup::Type)
                topLevels << static_cast<LayerGroup *>(child)->level();
        }
        QCOMPARE(topLevels, QList<int>({1, 2, 3}));
        QCOMPARE(layer->items(), items);
        for (QGraphicsItem *item : qAsConst(items))
            QVERIFY(foundAt(scene, item, item->pos() + QPointF(5, 5)));
        // Drawn in creation order: the last item made on top of the first.
        auto *last = new ReportingSquare(0, 0, layer->itemParent());
        QCOMPARE(scene.items(QPointF(5, 5)).value(0), static_cast<QGraphicsItem *>(last));
        Layer::raiseInLayer(items.at(0), true);
        QCOMPARE(scene.items(QPointF(5, 5)).value(0), items.at(0));
        Layer::raiseInLayer(items.at(0), false);
        QCOMPARE(scene.items(QPointF(5, 5)).value(0), static_cast<QGraphicsItem *>(last));
        delete last;
        layer->removeEmptyGroups();

        auto *item = static_cast<ReportingSquare *>(items.at(0));
        const QPointF far(-4995, 6005);
        QPointF at = far;
        if (change.isEmpty()) {
            at = QPointF(5, 5);
        } else if (change == "move") {
            item->setPos(far - QPointF(5, 5));
        } else if (change == "grow") {
            item->setRect(QRectF(far - QPointF(5, 5), QSizeF(10, 10)) | QRectF(0, 0, 10, 10));
        } else if (change == "add") {
            item = new ReportingSquare(far.x() - 5, far.y() - 5, layer->itemParent());
        } else if (change == "regroup") {
            // Into the group of the last item, in the top group of level 3.
            items.last()->setPos(far - QPointF(5, 5));
            item->setParentItem(items.last()->parentItem());
            item->setPos(far - QPointF(5, 5));
        } else if (change == "remove") {
            QList<QGraphicsItem *> kept;
            for (int i = 0; i < items.size(); ++i) {
                if (i % 7 == 0)
                    kept << items.at(i);
                else
                    delete items.at(i);
            }
            items = kept;
            item->setPos(far - QPointF(5, 5));
            layer->removeEmptyGroups();
        }
        QVERIFY(foundAt(scene, item, at));
        QCOMPARE(drawnAt(scene, at), QColor(Qt::black));
        for (QGraphicsItem *other : qAsConst(items)) {
            if (other != item && (change != "regroup" || other != items.last()))
                QVERIFY(foundAt(scene, other, other->pos() + QPointF(5, 5)));
        }
        int deepest = 0;
        // (An item placed into a group by hand may make it one fuller.)
        QCOMPARE(checkGroups(layer, change == "regroup" ? 3 : 2, &deepest), 0);
        QCOMPARE(deepest, 3);
    }

    // A shown view repaints the place an item left, also when that place
    // lies beyond its group's other items.
    void viewRepaintsWhereAnItemWas()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setGroupSize(4);
        QGraphicsRectItem *stays = square(0, 0, layer->itemParent());
        QGraphicsRectItem *moves = square(200, 0, layer->itemParent());
        RecordingView view(&scene);
        view.setSceneRect(-50, -50, 400, 200);
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        QVERIFY(scene.items(QPointF(5, 5)).contains(stays));
        view.painted = QRegion();
        moves->setPos(20, 0);
        QTRY_VERIFY(!view.painted.isEmpty());
        QCoreApplication::processEvents();
        const QRect left = view.mapFromScene(QRectF(200, 0, 10, 10)).boundingRect();
        QVERIFY2(view.painted.contains(left.center()), "the old place is not repainted");
        const QRect arrived = view.mapFromScene(QRectF(20, 0, 10, 10)).boundingRect();
        QVERIFY(view.painted.contains(arrived.center()));
    }

    // A junction's outline smaller than its marker: whatever repaints the
    // item (a change of colour, a move, its removal) repaints every pixel of
    // the marker, so that none is left behind on the view.
    void junctionMarkerRepaintedWhole_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("selected") << QStringLiteral("select");
        QTest::newRow("moved") << QStringLiteral("move");
        QTest::newRow("removed") << QStringLiteral("remove");
    }
    void junctionMarkerRepaintedWhole()
    {
        QFETCH(QString, change);
        QGraphicsScene scene;
        Networkg net(&scene);
        Node *node = addNode(&net, QPointF(0, 0));
        QVERIFY(node->setCustomShape(
            Kavrela::GeoShape({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}})));
        net.boundingRect(); // the pending refresh
        auto *item = static_cast<Nodeg *>(net.object2item(node));
        QVERIFY(!item->markerMode());
        RecordingView view(&scene);
        view.setSceneRect(-100, -100, 200, 200);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Two pixels a metre: the outline covers two pixels, the marker ten.
        view.setTransform(QTransform::fromScale(2, -2));
        view.centerOn(0, 0);
        QCoreApplication::processEvents();
        QRect marker(0, 0, 11, 11);
        marker.moveCenter(view.mapFromScene(QPointF(0, 0)));
        QVERIFY(view.grab().toImage().pixelColor(marker.topLeft() + QPoint(5, 1)) !=
                QColor(Qt::white));

        view.painted = QRegion();
        if (change == QLatin1String("select"))
            item->setSelected(true);
        else if (change == QLatin1String("move"))
            node->setPos(QPointF(30, 0));
        else
            delete node;
        QTRY_VERIFY(!view.painted.isEmpty());
        QCoreApplication::processEvents();
        // (QRegion::contains(QRect) only asks for an overlap.)
        int left = 0;
        for (const QRect &r : QRegion(marker).subtracted(view.painted))
            left += r.width() * r.height();
        QVERIFY2(left == 0, qPrintable(QStringLiteral("%1 of %2 marker pixels not repainted")
                                           .arg(left)
                                           .arg(marker.width() * marker.height())));
    }

    void selectedConnectionAboveOthers()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        net.layer(Networkg::layerConnections)->setGroupSize(1);
        Node *west = addNode(&net, QPointF(-40, 0), Node::DeadEnd);
        Node *junction = addNode(&net, QPointF(0, 0));
        Node *east = addNode(&net, QPointF(40, 0), Node::DeadEnd);
        Edge *in = addEdge(&net, west, junction, 2);
        Edge *out = addEdge(&net, junction, east, 2);
        Connection *first = addConnection(&net, in->lane(0), out->lane(0));
        Connection *second = addConnection(&net, in->lane(1), out->lane(1));
        auto *a = dynamic_cast<Connectiong *>(net.object2item(first));
        auto *b = dynamic_cast<Connectiong *>(net.object2item(second));
        QVERIFY(a && b);
        QVERIFY(a->parentItem() != b->parentItem());
        QTRY_VERIFY(!a->boundingRect().isNull() && !b->boundingRect().isNull());
        auto above = [&](QGraphicsItem *x, QGraphicsItem *y) {
            const QList<QGraphicsItem *> all = scene.items(Qt::DescendingOrder);
            return all.indexOf(x) < all.indexOf(y);
        };
        QVERIFY(above(b, a));
        a->setSelected(true);
        QVERIFY(above(a, b));
        a->setSelected(false);
        QVERIFY(above(b, a));
    }

    // Node markers, drawn in device pixels, sit in groups of their own whose
    // areas follow the views' zoom: drawn as an item ignoring the view's
    // zoom alone on a scene would be, and found by a press, a rubber band
    // and the view's look-up at the pointer on their 10 x 10 pixels only,
    // also right after the view zoomed without any event through the scene.
    // A junction that gets an outline goes back to an ordinary group.
    void markersFollowTheZoom_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("zoomed out") << 2.0;
        QTest::newRow("street") << 400.0;
        QTest::newRow("zoomed in") << 200000.0;
    }
    void markersFollowTheZoom()
    {
        QFETCH(double, scale);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerNodes);
        layer->setGroupSize(2);
        QList<Node *> nodes;
        for (int i = 0; i < 5; ++i)
            nodes << addNode(&net, QPointF(i * 100, 0), Node::DeadEnd);
        net.boundingRect(); // the pending refresh
        auto *marker = static_cast<Nodeg *>(net.object2item(nodes.at(2)));
        QVERIFY(marker->markerMode());
        QVERIFY(marker->flags() & QGraphicsItem::ItemIgnoresTransformations);
        auto *group = static_cast<LayerGroup *>(marker->parentItem());
        QCOMPARE(group->type(), int(LayerGroup::Type));
        QVERIFY(group->holdsPixelItems());
        QCOMPARE(layer->items(), [&] {
            QList<QGraphicsItem *> items;
            for (Node *node : qAsConst(nodes))
                items << net.object2item(node);
            return items;
        }());

        const QPointF p = marker->scenePos();
        scene.setSceneRect(QRectF(-100, -100, 600, 200));
        QGraphicsView view(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setTransform(QTransform::fromScale(1000, -1000));
        view.centerOn(p);
        // Looked up and drawn at one zoom first.
        MarkerPixels::click(view, view.mapFromScene(p) + QPoint(60, 60));
        QVERIFY(!marker->isSelected());
        QCoreApplication::processEvents();

        view.setTransform(QTransform::fromScale(scale, -scale));
        view.centerOn(p);
        Nodeg reference(nodes.at(2), nullptr, nullptr);
        reference.objectChanged(0xFFFF);
        const QImage shown = MarkerPixels::patch(view, p);
        QCOMPARE(shown, MarkerPixels::referencePatch(view, &reference, p));
        QVERIFY(shown.pixelColor(12, 12) != shown.pixelColor(0, 0));

        const QPoint c = view.mapFromScene(p);
        MarkerPixels::click(view, c + QPoint(-3, 3));
        QVERIFY(marker->isSelected());
        MarkerPixels::click(view, c + QPoint(-8, 0));
        QVERIFY(!marker->isSelected());
        QVERIFY(view.items(c + QPoint(4, -4)).contains(marker));
        QVERIFY(!view.items(c + QPoint(0, 7)).contains(marker));
        MarkerPixels::band(view, c + QPoint(-3, 30), c + QPoint(3, 3));
        QVERIFY(marker->isSelected());
        scene.clearSelection();
        MarkerPixels::band(view, c + QPoint(-3, 30), c + QPoint(3, 7));
        QVERIFY(!marker->isSelected());

        // An outline: an ordinary group again, its rectangle there.
        nodes.at(2)->setType(Node::Junction);
        Kavrela::GeoShape outline;
        outline << p + QPointF(-0.001, -0.001) << p + QPointF(0.001, -0.001)
                << p + QPointF(0.001, 0.001) << p + QPointF(-0.001, 0.001);
        QVERIFY(nodes.at(2)->setCustomShape(outline));
        marker->objectChanged(0xFFFF);
        QVERIFY(!marker->markerMode());
        QVERIFY(!(marker->flags() & QGraphicsItem::ItemIgnoresTransformations));
        QVERIFY(!static_cast<LayerGroup *>(marker->parentItem())->holdsPixelItems());
        QVERIFY(marker->parentItem()->boundingRect().contains(
            marker->mapRectToParent(marker->boundingRect())));
        QVERIFY(view.items(view.mapFromScene(p)).contains(marker));
    }

    // A layer of many groups in several groups of groups: after most items
    // went, the others are still found where they are (also one moved far
    // away from what its groups held), by a point, a square and a rubber
    // band; the emptied groups go; a hidden layer hides all of its items
    // and shows them again.
    void manyGroupsAfterRemovals()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setGroupSize(2);
        QList<QGraphicsRectItem *> items;
        for (int row = 0; row < 10; ++row) {
            for (int col = 0; col < 10; ++col)
                items << square(col * 100, row * 100, layer->itemParent());
        }
        int groupsOfGroups = 0;
        QCOMPARE(groupsOf(layer, &groupsOfGroups), 50);
        QCOMPARE(groupsOfGroups, 4);
        for (QGraphicsRectItem *item : qAsConst(items))
            QVERIFY(foundAt(scene, item, item->pos() + QPointF(5, 5)));

        // Every item but each seventh goes; one of the rest moves far off.
        QList<QGraphicsRectItem *> kept;
        for (int i = 0; i < items.size(); ++i) {
            if (i % 7 == 0)
                kept << items.at(i);
            else
                delete items.at(i);
        }
        kept.first()->setPos(-3000, 4000);
        layer->removeEmptyGroups();
        QCOMPARE(groupsOf(layer), kept.size());
        for (QGraphicsRectItem *item : qAsConst(kept))
            QVERIFY2(foundAt(scene, item, item->pos() + QPointF(5, 5)),
                     qPrintable(QStringLiteral("at %1, %2").arg(item->x()).arg(item->y())));
        QVERIFY(LayerGroup::withoutGroups(scene.items(QPointF(105, 5))).isEmpty());

        // A new item comes above the others.
        QGraphicsRectItem *last = square(kept.at(1)->x(), kept.at(1)->y(), layer->itemParent());
        QCOMPARE(scene.items(kept.at(1)->pos() + QPointF(5, 5)).value(0),
                 static_cast<QGraphicsItem *>(last));
        kept << last;

        layer->setVisible(false);
        for (QGraphicsRectItem *item : qAsConst(kept)) {
            QVERIFY(!item->isVisible());
            QVERIFY(LayerGroup::withoutGroups(scene.items(item->pos() + QPointF(5, 5))).isEmpty());
        }
        QCOMPARE(drawnAt(scene, kept.at(2)->pos() + QPointF(5, 5)), QColor(Qt::white));
        layer->setVisible(true);
        for (QGraphicsRectItem *item : qAsConst(kept)) {
            QVERIFY(item->isVisible());
            QVERIFY(foundAt(scene, item, item->pos() + QPointF(5, 5)));
            QCOMPARE(drawnAt(scene, item->pos() + QPointF(5, 5)), QColor(Qt::black));
        }
    }

    // The scene's index holds only what no group contains, and is sized by
    // that: grouped items leave it small (sized by every item of the
    // scene, a large group would be listed in most of its leaves), the
    // items of a flat layer make it grow. Every item is found all the
    // same, by a point and by a rectangle over the whole scene.
    void indexSizedByWhatItHolds_data()
    {
        QTest::addColumn<int>("grouped");
        QTest::addColumn<int>("flat");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::newRow("grouped items") << 4000 << 0 << 5 << 7;
        QTest::newRow("flat items") << 0 << 3000 << 11 << 13;
        QTest::newRow("both") << 4000 << 300 << 8 << 10;
    }
    void indexSizedByWhatItHolds()
    {
        QFETCH(int, grouped);
        QFETCH(int, flat);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setGroupSize(16);
        QList<QGraphicsRectItem *> items;
        for (int i = 0; i < grouped; ++i)
            items << square((i % 100) * 20, (i / 100) * 20, layer->itemParent());
        for (int i = 0; i < flat; ++i)
            items << square((i % 100) * 20 + 5, (i / 100) * 20 + 2000, net.layer(Networkg::layerRoutes));
        net.fitIndexDepth();
        for (int i = 0; i < items.size(); i += 97)
            QVERIFY(scene.items(items.at(i)->pos() + QPointF(1, 1)).contains(items.at(i)));
        const QList<QGraphicsItem *> all =
            LayerGroup::withoutGroups(scene.items(QRectF(-10, -10, 2100, 3000)));
        QCOMPARE(all.size(), items.size());
        // The depth the index was built with.
        QVERIFY2(scene.bspTreeDepth() >= lowest && scene.bspTreeDepth() <= highest,
                 qPrintable(QString::number(scene.bspTreeDepth())));
    }

    void clearDropsEmptyGroups()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerNodes);
        layer->setGroupSize(2);
        for (int i = 0; i < 5; ++i)
            addNode(&net, QPointF(i, 0));
        QCOMPARE(groupsOf(layer), 3);
        net.clear();
        QCOMPARE(groupsOf(layer), 0);
        QVERIFY(layer->items().isEmpty());
        Node *again = addNode(&net, QPointF(0, 0));
        QCOMPARE(Networkg::layerOf(net.object2item(again)), layer);
        QCOMPARE(groupsOf(layer), 1);
    }

    // Nothing is deleted twice, whichever goes first (run under ASan).
    void deletionOrder_data()
    {
        QTest::addColumn<bool>("sceneFirst");
        QTest::newRow("scene first") << true;
        QTest::newRow("network first") << false;
    }
    void deletionOrder()
    {
        QFETCH(bool, sceneFirst);
        auto scene = std::make_unique<QGraphicsScene>();
        auto net = std::make_unique<Networkg>(scene.get());
        for (Layer *layer : net->layers()) {
            if (layer->groupSize() > 0)
                layer->setGroupSize(2);
        }
        Node *west = addNode(net.get(), QPointF(-40, 0), Node::DeadEnd);
        Node *junction = addNode(net.get(), QPointF(0, 0));
        Node *east = addNode(net.get(), QPointF(40, 0), Node::DeadEnd);
        Edge *in = addEdge(net.get(), west, junction, 2);
        Edge *out = addEdge(net.get(), junction, east, 2);
        Connection *c = addConnection(net.get(), in->lane(0), out->lane(0));
        addConnection(net.get(), in->lane(1), out->lane(1));
        QTRY_VERIFY(!net->object2item(c)->boundingRect().isNull());
        // Removal of an item that shares its group.
        delete c;
        QVERIFY(!net->object2item(c));
        if (sceneFirst) {
            scene.reset();
            QVERIFY(!net->object2item(in));
            net.reset();
        } else {
            net.reset();
            QVERIFY(scene->items().isEmpty());
            scene.reset();
        }
    }
};

KAV_TEST(TestLayerGroups)
#include "tst_layergroups.moc"
