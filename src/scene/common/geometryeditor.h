// Vertex editing of a polyline or a closed polygon in the scene, mixed into
// the items that offer it. Each vertex is shown by a numbered marker that the
// user drags, selects and removes; every change is reported at once through
// shapeChanged or polylineChanged, in scene coordinates.
#pragma once

#include "itemtypes.h"
#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QGraphicsItem>

KAV_EDITOR_BEGIN

class GenericGraphicsItem;
class GeometryEditorMarker;
class GeometryEditorPrivate;

class KAV_EDITOR_EXPORT GeometryEditor
{
public:
    explicit GeometryEditor(GenericGraphicsItem *owner);
    virtual ~GeometryEditor();

    // Geometry in model coordinates. Ignored while an edit runs.
    void startEdit(const GeoPolyline &polyline);
    void startEdit(const GeoShape &shape);
    void endEdit();
    bool edited() const;
    void setMinPoints(int count);

    // Inserts a vertex at the foot of the perpendicular on the nearest
    // segment.
    void addEditPoint(const QPointF &scenePoint);
    // Appends a vertex (before the closing point of a ring).
    void addNewPoint(const QPointF &scenePoint);

    virtual void shapeChanged(const GeoShape &shape);
    virtual void polylineChanged(const GeoPolyline &polyline);

    // The markers of the running edit, in vertex order.
    QList<GeometryEditorMarker *> markers() const;

private:
    friend class GeometryEditorMarker;
    // The edit state, made when first needed.
    GeometryEditorPrivate *editState();

    GenericGraphicsItem *const m_owner;
    GeometryEditorPrivate *d = nullptr;
    Q_DISABLE_COPY(GeometryEditor)
};

class KAV_EDITOR_EXPORT GeometryEditorMarker : public QGraphicsItem
{
public:
    enum { Type = GeometryEditorMarkerType };

    GeometryEditorMarker(GeometryEditor *editor, int index);
    ~GeometryEditorMarker() override;

    // Removes the marker's vertex and deletes the marker, while the editor
    // keeps more vertices than its minimum.
    void removePoint();
    int index() const { return m_index; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class GeometryEditor;
    friend class GeometryEditorPrivate;
    QRectF m_rect;
    bool m_tracking = false;
    GeometryEditor *m_editor;
    int m_index;
};

class Layer;

// The marker layer of the scene network that shows owner (see the geometry
// editor's markers); null when there is none.
QGraphicsItem *markerLayerFor(QGraphicsItem *owner);
// The layer called name beside parent: that of parent's network when parent
// is a layer or lies in one, else the first of that name in parent's scene
// that belongs to the same network (any, when parent is in no layer); null
// when none.
Layer *siblingLayer(QGraphicsItem *parent, const QString &name);

KAV_EDITOR_END
