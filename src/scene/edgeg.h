// Items of an edge (one direction of travel, with its painted lane markings)
// and of an edge group (the carriageway skeleton of both directions).
#pragma once

#include "genericgraphicsitem.h"
#include "geometryeditor.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>

namespace Kavrela {
class Edge;
class EdgeGroup;
class GeoPolyline;
} // namespace Kavrela

namespace Kavrelga {
// Declared ahead because Marking, which comes first, names it as friend and owner.
class Edgeg;
}

// The painted lane markings of one edge, on the "Marking" layer.
class KAVRELGA_EXPORT Marking : public QGraphicsItem
{
public:
    enum { Type = Kavrelga::MarkingType };
    // The kind settles the layout in markingPath: one strip on the line, one strip beside it, or a
    // row of dashes.
    enum LineKind { SolidLine = 0, DoubleLine = 1, DashedLine = 2 };

    explicit Marking(QGraphicsItem *parent);
    ~Marking() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    QList<QPainterPath> paths() const { return m_paths; }
    // Reports the flag set by the wireframe mode. QGraphicsItem::isVisible() does not reflect it.
    bool isHidden() const { return m_hidden; }

private:
    // The edge item fills in the rectangle and paths, and sets the hidden flag and the owner,
    // directly.
    friend class Kavrelga::Edgeg;
    QRectF m_rect;
    // One path per lane, in lane order and in scene coordinates. An empty path means that the lane
    // has no line.
    QList<QPainterPath> m_paths;
    bool m_hidden = false;
    // Cleared by the edge item before it deletes the marking. While set, the marking's destructor
    // uses it to reset the edge's pointer.
    Kavrelga::Edgeg *m_owner = nullptr;
};

namespace Kavrelga {

// The item of one edge. It owns its marking, although the marking hangs under another parent.
class KAVRELGA_EXPORT Edgeg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = EdgeType };

    static QColor markerColor;

    Edgeg(Kavrela::Edge *edge, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Edgeg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    void setWireframe(bool on) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setColor(QColor color) override;
    void resetColor() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void polylineChanged(const Kavrela::GeoPolyline &polyline) override;

    // Null after the marking has been deleted with its layer.
    Marking *marking() const { return m_marking; }
    // Null when there is no start node, when the node coincides with the first skeleton point, or
    // when the skeleton is empty.
    QLineF startConnector() const { return m_startConnector; }
    QLineF endConnector() const { return m_endConnector; }
    QPolygonF arrowHead() const { return m_arrow; }

    // The outline of one marking line along line (model metres), in scene
    // coordinates.
    static QPainterPath markingPath(const Kavrela::GeoPolyline &line, Marking::LineKind kind,
                                    bool solidEnd, Kavrela::GeoUtil *geo);

private:
    // Lets the destructor of Marking reset m_marking.
    friend class ::Marking;
    void updateSelectable();
    void rebuildMarkings();
    // The skeleton as it is drawn.
    QPolygonF skeletonPolygon() const;

    Kavrela::Edge *m_edge;
    QRectF m_rect;
    // The skeleton widened to 2 m, in scene coordinates.
    QPainterPath m_outline;
    QPolygonF m_polygon;
    QPolygonF m_arrow;
    QLineF m_startConnector;
    QLineF m_endConnector;
    QColor m_colour;
    bool m_wireframe = false;
    // Mirrors the ItemIsSelectable flag as updateSelectable last set it, and also decides whether
    // objectChanged rebuilds the markings.
    bool m_selectable = false;
    // Set when the model accepts a new skeleton during an edit, and reset when that edit ends.
    bool m_changed = false;
    // Set when a refresh skipped the markings, so that leaving wireframe knows to rebuild them.
    bool m_markingsOutdated = false;
    Marking *m_marking = nullptr;
};

// The item of an edge group. It shows in wireframe, when the group has no edges, or while it is
// edited.
class KAVRELGA_EXPORT EdgeGroupg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = EdgeGroupType };

    static QColor markerColor;

    EdgeGroupg(Kavrela::EdgeGroup *group, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~EdgeGroupg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    void setWireframe(bool on) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setColor(QColor color) override;
    void resetColor() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void polylineChanged(const Kavrela::GeoPolyline &polyline) override;

    QLineF startConnector() const { return m_startConnector; }
    QLineF endConnector() const { return m_endConnector; }

private:
    // Has to be called after any change to the wireframe mode, the edit state or the number of
    // edges.
    void updateVisibility();

    Kavrela::EdgeGroup *m_group;
    QRectF m_rect;
    // The thin line that is painted, whereas m_outline is the wider area returned by shape().
    QPainterPath m_skeleton;
    QPainterPath m_outline;
    QLineF m_startConnector;
    QLineF m_endConnector;
    // Invalid while no colour is assigned, in which case selection decides the colour.
    QColor m_colour;
    bool m_wireframe = false;
    bool m_changed = false;
};

} // namespace Kavrelga
