// Item of a legacy edge: drawn itself (skeleton and arrow) while it has no
// lanes, in wireframe mode and while its skeleton is edited; otherwise its
// lanes are drawn by their items and the edge draws the markings between
// them through its Marking child, on the "Marking" layer.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

#include "legacy/geometry/geopolyline.h"

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>

class Edge;
class Edgeg;

// The painted lane markings of one edge: one path per pair of neighbouring
// lanes. Private to the library (the current editor library has a class of
// the same name).
class Marking : public QGraphicsItem
{
public:
    enum { Type = MarkingType };

    explicit Marking(QGraphicsItem *parent);
    ~Marking() override;

    // A rectangle that holds the paths (they may not be built yet).
    QRectF boundingRect() const override;
    // The rectangle of the paths themselves.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override;

    const QList<QPainterPath *> &paths() const;

private:
    friend class Edgeg;
    // One marking line of a path, built when the paths are first needed.
    struct Line
    {
        int path;
        GeoPolyline polyline;
        int style;
        bool stopFlag;
    };
    void buildLines() const;

    QRectF m_rect;
    QList<QPainterPath *> m_paths;
    mutable QVector<Line> m_lines;
    bool m_wireframe = false;
    Edgeg *m_owner = nullptr;
};

class KAVRELG_EXPORT Edgeg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = EdgeType };
    // Kinds of marking lines.
    enum { SolidLine = 0, DashedLine = 2 };

    static QColor markerColor;

    Edgeg(Edge *edge, QGraphicsItem *parent);
    ~Edgeg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setWireframe(bool on) override;
    void setColor(QColor color) override;
    void resetColor() override;
    void addEditPoint(const QPointF &scenePoint) override;
    void addNewPoint(const QPointF &scenePoint) override;

    void polylineChanged(const GeoPolyline &polyline) override;

    // A marking line along a scene polyline: solid, or 2 m dashes with 3 m
    // gaps laid out back from its end; stopFlag keeps the last 10 m solid
    // (all solid when shorter than 15 m).
    static QPainterPath markingPath(const GeoPolyline &polyline, int style, bool stopFlag);

    // The marking child (a Marking, private to the library) and its paths,
    // one per pair of neighbouring lanes.
    QGraphicsItem *marking() const;
    QList<QPainterPath *> markingPaths() const;

private:
    friend class Marking;
    void updateSelectable();
    void buildMarkings();
    // The skeleton as it is drawn.
    QPolygonF skeletonPolygon() const;

    Edge *m_edge;
    QRectF m_rect;
    QPainterPath m_outline;
    QPolygonF m_arrow;
    QLineF m_startConnector;
    QLineF m_endConnector;
    QColor m_colour;
    bool m_wireframe = false;
    bool m_selectable = false;
    bool m_changed = false;
    bool m_pending = false;
    Marking *m_marking = nullptr;
};
