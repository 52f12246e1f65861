// Invisible parent item of all items of one kind; its z value orders the kinds.
#pragma once

#include "itemtypes.h"
#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QGraphicsObject>
#include <QHash>
#include <QPair>
#include <QVector>

KAV_EDITOR_BEGIN

class Layer;

// Invisible item between a layer and its items. A layer that holds many items
// keeps them in groups of a bounded size: after a change the scene visits
// every child of each parent that holds a changed child, so with one flat
// layer every change would cost a visit to every item of the layer. The
// groups follow one another in creation order, so the items stack as they
// would as direct children of the layer.
//
// A group's rectangle bounds its items, and the group says so to the scene
// (its items lie within its shape): a look-up at a point or in a rectangle
// then visits the items of the groups that lie there only, not every item of
// the layer. The rectangle never shrinks while the group lives: the area an
// item left stays within it, so that the scene still repaints there.
//
// The groups of items are themselves held by groups of groups, one after
// another in creation order, whose rectangles bound their groups' (looked at
// afresh at every look-up, as the scene keeps them): a look-up tests the
// groups of groups of the layer, then the groups of the few that lie there,
// and visits far fewer groups than the layer has. In a layer whose items
// report their changes the groups of groups are held in turn by groups of
// the next level, each new group at the top one level higher than the one
// before it, so that a layer holds few groups at the top however many
// items it has.
//
// A layer whose items report the changes of their area (setReportsChanges)
// spares the look-ups that: a group then looks at its items' rectangle
// again only after one of its items said it changed (Layer::noteAreaChange:
// its position, transform or geometry, or a new child), and a group of
// groups only at the groups that did; otherwise every look-up asks each
// group below a group of groups for its items' rectangle, whatever changed.
//
// Items drawn in device pixels (ItemIgnoresTransformations) live in groups
// of their own, the pixel groups: their rectangles are pixel extents, which
// the scene would take for scene units (ten pixels as ten degrees on the
// geographic scene), so that a group holding one would lie everywhere and
// be searched item by item on every look-up. A pixel group bounds its
// items' positions instead, widened by their pixel extent at the zoom of
// the scene's most zoomed-out view (as scene units when the scene has no
// view), so that it covers them at the views' current zoom whatever it is.
class KAV_EDITOR_EXPORT LayerGroup : public QGraphicsItem
{
public:
    enum { Type = LayerGroupType };

    // A group below parent (the layer or a group of groups) that holds
    // items, items drawn in device pixels (pixelItems), or groups of the
    // level below (level 1 and above).
    LayerGroup(Layer *layer, QGraphicsItem *parent, bool pixelItems, int level = 0);
    ~LayerGroup() override;

    Layer *layer() const { return m_layer; }
    // Whether the group holds items drawn in device pixels.
    bool holdsPixelItems() const { return m_pixelItems; }
    // Whether the group holds groups of items rather than items.
    bool holdsGroups() const { return m_level > 0; }
    // 0 for a group of items, 1 for a group of such groups, and so on.
    int level() const { return m_level; }

    // items without the groups among them. A look-up at a place where a
    // group lies returns the group too (it holds the items there), though
    // it shows nothing.
    static QList<QGraphicsItem *> withoutGroups(QList<QGraphicsItem *> items);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class Layer;
    Layer *m_layer;
    QRectF pixelItemsRect() const;
    // Raises the group above its siblings while it holds a raised item (or
    // a raised group), and its group of groups with it.
    void setHoldsRaised(bool raised);
    // The group of groups that holds this group, if any.
    LayerGroup *outerGroup() const;
    // Whether the layer's items report their changes.
    bool reported() const;
    // The items' area may have grown: looked at again at the next request,
    // and so is each group of groups that holds this group.
    void markChanged();
    // Takes in area as part of the group's, and of the groups that hold it.
    void grow(const QRectF &area) const;

    // Every area the group's items covered so far; in a pixel group, every
    // position its items took so far (m_hasPositions once there was one).
    mutable QRectF m_bounds;
    // The children's rectangle as the scene last gave it, to a pixel group
    // (the positions are looked at again when it changes) or to the group of
    // groups that holds this group (it grows by it). Pixel groups: the
    // farthest an item reaches from its position, in pixels.
    mutable QRectF m_seenChildren;
    mutable double m_reach = 0;
    mutable bool m_hasPositions = false;
    // Set when a change was reported and not yet looked at (reporting
    // layers only; a new group starts changed).
    mutable bool m_changed = true;
    bool m_pixelItems = false;
    int m_level = 0;
    // Items (groups) placed here: the group only decides when the next group
    // begins.
    int m_count = 0;
};

class KAV_EDITOR_EXPORT Layer : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = LayerType };

    // Layers are made by the scene network's insertLayer. The layer becomes a Qt child
    // of the network's scene, so that the scene deletes it if it goes first.
    Layer(const QString &name, SceneNetwork *network, double z);
    ~Layer() override;

    // The depth for the BSP index of a scene whose items sit in these
    // layers. The index holds only the items that no group contains: the
    // groups at the top of a layer that groups its items and the items of
    // the other layers. Sized by every item of the scene, as the scene
    // sizes it by itself, the tree of a network of ten thousand junctions
    // has a million leaves for a few hundred indexed items, the large
    // groups listed in nearly every leaf: a look-up over an area then visits
    // every leaf there, and indexing a group visits every leaf it covers.
    static int indexDepth(const QList<Layer *> &layers);
    // The largest scene extent of one device pixel among the views of
    // scene (the most zoomed-out view's); 0 when it has none.
    static double largestPixelExtent(const QGraphicsScene *scene);

    SceneNetwork *network() const { return m_network; }

    // The number of items per group; 0 (the default) puts every item
    // directly below the layer.
    void setGroupSize(int size);
    int groupSize() const { return m_groupSize; }
    // Items drawn in device pixels go to pixel groups by the square cell of
    // this side (scene units) that holds their position, so that a group
    // covers only its part of the scene; 0 (the default) fills the pixel
    // groups in the order the items come.
    void setPixelCellSize(double side);
    // The parent for a new item of this layer: the layer itself, or the last
    // group when it has room, else a new group after it.
    QGraphicsItem *itemParent();
    // The items of the layer in stacking order (children of the layer and
    // of its groups; not the groups themselves, nor the layer's anchor).
    QList<QGraphicsItem *> items() const;
    // Deletes the groups that hold no item (and the anchor with the last).
    void removeEmptyGroups();

    // The layer whose items have parent as their parent: parent itself when
    // it is a layer, the layer of a group; null for anything else.
    static Layer *fromParent(const QGraphicsItem *parent);
    // Sets the z value of item for being drawn above (raised) or among the
    // other items of its layer. A raised item in a group also raises its
    // group above the other groups while it holds one.
    static void raiseInLayer(QGraphicsItem *item, bool raised);
    // Call after item's ItemIgnoresTransformations flag may have changed: an
    // item of a group moves to a pixel group of its layer when it is drawn in
    // device pixels, and back to an ordinary group when it is not.
    static void regroup(QGraphicsItem *item);

    // Whether the layer's items report every change of their area through
    // noteAreaChange (off by default: the groups then look at their items'
    // rectangles at every look-up). Set it before the first item comes.
    void setReportsChanges(bool on);
    bool reportsChanges() const { return m_reportsChanges; }
    // Call when where item or one of its children lies may change: its
    // position, transform or geometry (before or after the change), or a new
    // child. Does nothing for an item outside a layer group.
    static void noteAreaChange(QGraphicsItem *item);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend SceneNetwork;
    friend class LayerGroup;
    SceneNetwork *m_network;
    // While the layer has groups, a hidden child drawn in device pixels: the
    // scene's index hands such items to every look-up, so a look-up always
    // reaches the layer and its groups, whatever the index last recorded of
    // the groups' areas.
    QGraphicsItem *m_anchor = nullptr;
    QGraphicsItem *pixelItemParent(const QPointF &pos);
    // Unlinks the groups below parent from the layer, which is going.
    static void forgetLayer(QGraphicsItem *parent);

    int m_groupSize = 0;
    // The group of each level that takes the next group or item.
    QVector<LayerGroup *> m_last;
    LayerGroup *m_lastPixelGroup = nullptr;
    double m_pixelCell = 0;
    bool m_reportsChanges = false;
    // The pixel group that takes the next item of a cell.
    QHash<QPair<qint64, qint64>, LayerGroup *> m_pixelGroups;
};

KAV_EDITOR_END
