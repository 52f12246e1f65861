/*
 * Keeps a scene-coordinate copy of a polyline or ring during an edit, with one draggable marker
 * per vertex. Starting an edit converts the geometry and creates the markers; adding, dragging or
 * removing a vertex changes the copy and then hands it to shapeChanged() or polylineChanged(),
 * where the item takes it over. Editor and markers point at each other, so whichever goes first
 * has to cut the link. A marker's place in the list equals its index and its vertex number, and
 * each insertion or removal must restore that.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "geometryeditor.h"

#include "genericgraphicsitem.h"
#include "layer.h"

#include <QGraphicsScene>
#include <QCursor>
#include <QPainter>

KAV_EDITOR_BEGIN

class GeometryEditorPrivate
{
public:
    QList<GeometryEditorMarker *> markers;
    // Closed: the first vertex is repeated at the end. A triangle thus holds four points but has
    // three markers, so pointCount() and the number of markers differ in ring mode.
    GeoShape ring;
    GeoPolyline polyline;
    GenericGraphicsItem *owner = nullptr;
    bool edited = false;
    bool polylineMode = false;
    int minPoints = 1;

    int pointCount() const { return polylineMode ? polyline.count() : ring.size(); }
    QPointF point(int i) const { return polylineMode ? polyline.at(i) : ring.at(i); }
};

namespace {

Layer *findLayer(QGraphicsScene *scene, const QString &name, SceneNetwork *network, bool anyNetwork)
{
    // Ascending order runs from the bottom of the stack upwards, so among several matching layers
    // the lowest wins.
    const QList<QGraphicsItem *> items = scene->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        if (item->type() != Layer::Type)
            continue;
        auto *layer = static_cast<Layer *>(item);
        if (layer->objectName() != name)
            continue;
        // Without anyNetwork a null network matches only layers that have no network either.
        if (anyNetwork || layer->network() == network)
            return layer;
    }
    return nullptr;
}

} // namespace

QGraphicsItem *markerLayerFor(QGraphicsItem *owner)
{
    if (!owner || !owner->scene())
        return nullptr;
    // The network's own marker layer is preferred. The search through all scene items is the
    // slower fallback, and accepts a layer of any network only when the owner lies in no layer.
    Layer *ownerLayer = Layer::fromParent(owner->parentItem());
    if (ownerLayer && ownerLayer->network()) {
        if (Layer *markers = ownerLayer->network()->layer(SceneNetwork::layerMarkers))
            return markers;
    }
    return findLayer(owner->scene(), SceneNetwork::layerMarkers,
                     ownerLayer ? ownerLayer->network() : nullptr, !ownerLayer);
}

Layer *siblingLayer(QGraphicsItem *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    Layer *parentLayer = Layer::fromParent(parent);
    if (parentLayer && parentLayer->network()) {
        if (Layer *layer = parentLayer->network()->layer(name))
            return layer;
    }
    // The lookup through the network above needs no scene; only the search does.
    if (!parent->scene())
        return nullptr;
    return findLayer(parent->scene(), name, parentLayer ? parentLayer->network() : nullptr,
                     !parentLayer);
}

// ---------------------------------------------------------------------------

// The edit state is made when an edit (or a setting of it) first needs it:
// most items of a large network are never edited.
GeometryEditor::GeometryEditor(GenericGraphicsItem *owner) : m_owner(owner) {}

GeometryEditorPrivate *GeometryEditor::editState()
{
    if (!d) {
        d = new GeometryEditorPrivate;
        d->owner = m_owner;
    }
    return d;
}

GeometryEditor::~GeometryEditor()
{
    // Must come before d is deleted, because the destructor of a marker still linked to this
    // editor reaches into d.
    endEdit();
    delete d;
}

void GeometryEditor::startEdit(const GeoPolyline &polyline)
{
    editState();
    if (d->edited)
        return;
    d->polylineMode = true;
    d->edited = true;
    // The edit works on this copy, so the caller's geometry stays as it is. Conversion has to
    // precede the markers, which take their positions from it.
    d->polyline = polyline;
    if (d->owner)
        KAV_EDITOR_MODEL_TO_SCENE(d->owner->geoUtil(), &d->polyline);
    // Overwrites an earlier setMinPoints(), so a different minimum has to be set after the edit
    // starts.
    d->minPoints = 2;
    for (int i = 0; i < d->polyline.count(); ++i)
        d->markers.append(new GeometryEditorMarker(this, i));
}

void GeometryEditor::startEdit(const GeoShape &shape)
{
    editState();
    if (d->edited)
        return;
    d->edited = true;
    d->polylineMode = false;
    d->minPoints = 1;
    d->ring = shape;
    d->ring.close();
    if (d->owner)
        KAV_EDITOR_MODEL_TO_SCENE(d->owner->geoUtil(), &d->ring);
    const int m = d->ring.size();
    // The closing point gets no marker: a closed triangle has m = 4 and gets three, a lone point
    // gets one and an empty ring none.
    const int count = m == 1 ? 1 : std::max(0, m - 1);
    for (int i = 0; i < count; ++i)
        d->markers.append(new GeometryEditorMarker(this, i));
}

void GeometryEditor::endEdit()
{
    if (!d || !d->edited)
        return;
    d->edited = false;
    // The list is emptied and each marker unlinked before its deletion, so the marker destructors
    // leave the editor alone. The geometry stays in d until the next edit replaces it.
    const QList<GeometryEditorMarker *> markers = d->markers;
    d->markers.clear();
    for (GeometryEditorMarker *marker : markers) {
        marker->m_editor = nullptr;
        delete marker;
    }
}

bool GeometryEditor::edited() const
{
    return d && d->edited;
}

void GeometryEditor::setMinPoints(int count)
{
    editState()->minPoints = count;
}

QList<GeometryEditorMarker *> GeometryEditor::markers() const
{
    return d ? d->markers : QList<GeometryEditorMarker *>();
}

void GeometryEditor::addEditPoint(const QPointF &scenePoint)
{
    editState();
    QPointF vertex;
    int index = -1;
    // A single vertex has no segment to project onto, so the point itself becomes the second
    // vertex. A ring A, A turns into A, B, A.
    if (d->markers.size() == 1) {
        vertex = scenePoint;
        index = 1;
    } else if (d->polylineMode) {
        vertex = d->polyline.pointOn1(scenePoint, &index);
    } else {
        vertex = d->ring.pointOn(scenePoint, &index);
    }
    // Guards both lists, since the index is used to insert into the geometry and into the markers;
    // -1 means no place was found.
    if (index < 0 || index > d->markers.size() || index > d->pointCount())
        return;
    if (d->polylineMode)
        d->polyline.insert(index, vertex);
    else
        d->ring.insert(index, vertex);
    // Created after the vertex is inserted, because the marker reads its position at that index.
    // Inserting at 2 among four markers then moves the old 2 and 3 to 3 and 4.
    auto *marker = new GeometryEditorMarker(this, index);
    d->markers.insert(index, marker);
    for (int i = index + 1; i < d->markers.size(); ++i)
        d->markers.at(i)->m_index += 1;
    if (d->polylineMode)
        polylineChanged(d->polyline);
    else
        shapeChanged(d->ring);
}

void GeometryEditor::addNewPoint(const QPointF &scenePoint)
{
    // Does not check edited(), so the caller should, as the edge item does: endEdit() removes
    // markers only from a running edit.
    editState();
    const int n = d->markers.size();
    if (!d->polylineMode && n > 0)
        d->ring.insert(d->ring.size() - 1, scenePoint);
    else if (d->polylineMode)
        d->polyline.append(scenePoint);
    else
        d->ring.append(scenePoint);
    d->markers.append(new GeometryEditorMarker(this, n));
    // The first ring vertex is added again to close the ring, after its marker exists. Successive
    // calls give A, A, then A, B, A, then A, B, C, A.
    if (!d->polylineMode && n == 0)
        d->ring.append(scenePoint);
    if (d->polylineMode)
        polylineChanged(d->polyline);
    else
        shapeChanged(d->ring);
}

void GeometryEditor::shapeChanged(const GeoShape &) {}

void GeometryEditor::polylineChanged(const GeoPolyline &) {}

// ---------------------------------------------------------------------------

GeometryEditorMarker::GeometryEditorMarker(GeometryEditor *editor, int index)
    : QGraphicsItem(nullptr), m_rect(-6, -6, 12, 12), m_editor(editor), m_index(index)
{
    GeometryEditorPrivate *d = editor->d;
    // Placed before the flags and m_tracking are set, so that building a marker is not reported as
    // a user's change. Setting the parent later keeps pos() and reports nothing either.
    if (index < d->pointCount())
        setPos(d->point(index));
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIgnoresTransformations |
             ItemSendsGeometryChanges);
    setCursor(Qt::CrossCursor);
    m_tracking = true;
    if (QGraphicsItem *layer = markerLayerFor(d->owner))
        setParentItem(layer);
}

GeometryEditorMarker::~GeometryEditorMarker()
{
    // Deleted from elsewhere (its layer went with the scene): the editor
    // forgets it.
    if (m_editor)
        m_editor->d->markers.removeOne(this);
}

void GeometryEditorMarker::removePoint()
{
    GeometryEditor *editor = m_editor;
    if (!editor)
        return;
    GeometryEditorPrivate *d = editor->d;
    if (d->markers.size() <= d->minPoints)
        return;
    if (m_index < d->pointCount()) {
        if (d->polylineMode) {
            d->polyline.remove(m_index);
        } else {
            d->ring.remove(m_index);
            // Removing the first vertex leaves a stale closing point: A, B, C, A becomes B, C, A,
            // then B, C, and close() makes it B, C, B. Other vertices leave the closing point
            // valid.
            if (m_index == 0 && !d->ring.isEmpty()) {
                d->ring.remove(d->ring.size() - 1);
                d->ring.close();
            }
        }
    }
    // Reported while this marker is still listed, so markers() has one entry too many during the
    // call. The override must not end the edit, as the marker and the edit state are used
    // afterwards.
    if (d->polylineMode)
        editor->polylineChanged(d->polyline);
    else
        editor->shapeChanged(d->ring);
    const int index = m_index;
    d->markers.removeOne(this);
    m_editor = nullptr;
    // Later markers move down by one and are repainted, because each shows its index plus one.
    for (int i = index; i < d->markers.size(); ++i) {
        d->markers.at(i)->m_index -= 1;
        d->markers.at(i)->update();
    }
    // The marker must have been created with new, and the caller may not use it after this call.
    delete this;
}

QRectF GeometryEditorMarker::boundingRect() const
{
    return m_rect;
}

void GeometryEditorMarker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QColor colour = isSelected() ? QColor(Qt::darkGreen) : QColor(Qt::red);
    painter->setBrush(colour);
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    pen.setColor(colour);
    painter->setPen(pen);
    painter->drawRect(m_rect);
    pen.setColor(Qt::black);
    painter->setPen(pen);
    painter->drawText(m_rect, Qt::AlignCenter, QString::number(m_index + 1));
}

int GeometryEditorMarker::type() const
{
    return Type;
}

QVariant GeometryEditorMarker::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Comes before the move takes effect: pos() is still the old position, so an override should
    // read the geometry it is given.
    if (change == ItemPositionChange && m_tracking && m_editor) {
        GeometryEditorPrivate *d = m_editor->d;
        const QPointF p = value.toPointF();
        if (m_index < d->pointCount()) {
            if (d->polylineMode) {
                d->polyline.setPoint(m_index, p);
            } else {
                d->ring.setPoint(m_index, p);
                // The closing point follows the first vertex, otherwise dragging marker 1 would
                // open the ring.
                if (m_index == 0)
                    d->ring.setPoint(d->ring.size() - 1, p);
            }
        }
        if (d->polylineMode)
            m_editor->polylineChanged(d->polyline);
        else
            m_editor->shapeChanged(d->ring);
    }
    return QGraphicsItem::itemChange(change, value);
}

KAV_EDITOR_END
