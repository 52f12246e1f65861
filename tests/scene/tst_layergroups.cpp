// Items of the larger layers in groups below their layer: stacking, layer
// visibility and opacity, removal, clearing and the order of deletion.
#include "../road/roadfixtures.h"
#include "testregistry.h"

#include "connectiong.h"
#include "layer.h"
#include "networkg.h"
#include "nodeg.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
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
                QCOMPARE(parent->parentItem(), static_cast<QGraphicsItem *>(layer));
                QVERIFY(parent->childItems().size() <= groupSize);
                QVERIFY(parent->boundingRect().isEmpty());
                QVERIFY(parent->flags() & QGraphicsItem::ItemHasNoContents);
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
        QTest::newRow("flat") << 0;
        QTest::newRow("one per group") << 1;
        QTest::newRow("two per group") << 2;
    }
    void raisedItemAboveTheWholeLayer()
    {
        QFETCH(int, groupSize);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerConnections);
        layer->setGroupSize(groupSize);
        QList<QGraphicsItem *> items;
        for (int i = 0; i < 4; ++i)
            items << new QGraphicsRectItem(0, 0, 10, 10, layer->itemParent());
        auto topAtCentre = [&] { return scene.items(QPointF(5, 5)).value(0); };
        QCOMPARE(topAtCentre(), items.at(3));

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
            for (QGraphicsItem *child : layer->childItems())
                QCOMPARE(child->zValue(), 0.0);
            QCOMPARE(topAtCentre(), items.at(3));
        }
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

    void clearDropsEmptyGroups()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerNodes);
        layer->setGroupSize(2);
        for (int i = 0; i < 5; ++i)
            addNode(&net, QPointF(i, 0));
        QCOMPARE(layer->childItems().size(), 3);
        net.clear();
        QVERIFY(layer->childItems().isEmpty());
        Node *again = addNode(&net, QPointF(0, 0));
        QCOMPARE(Networkg::layerOf(net.object2item(again)), layer);
        QCOMPARE(layer->childItems().size(), 1);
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
