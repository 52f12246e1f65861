/*
 * Implements the scene items of four kinds of detector objects. Each constructor sets the
 * interaction flags, cursor and tooltip, and the bounds and shape queries return cached geometry
 * that paint draws as well. The fill is chosen at paint time from the selection state, with an
 * explicit colour taking precedence for a single detector and red marking an invalid composite
 * one. The group item also manages one drag marker, which its destructor removes.
 */
#include KAV_EDITOR_GENERATION_HEADER

#include "detectorsg.h"

#include "dragdropmarker.h"
#include "itemcursors.h"
#include "pathfunctions.h"

#include <QPainter>

KAV_EDITOR_BEGIN

QColor Detectorg::color = QColor(0x72, 0xBC, 0xD2);
QColor Detectorg::selectedColor = QColor(0xFF, 0xF3, 0x08);
QColor DetectorGroupg::color = QColor(0x47, 0x4E, 0xD2);
QColor DetectorGroupg::selectedColor = QColor(0xEF, 0xFF, 0x3E);
QColor CompositeDetectorg::color = QColor(0x47, 0x4E, 0xD2);
QColor CompositeDetectorg::selectedColor = QColor(0xEF, 0xFF, 0x3E);
// The leading byte is the alpha: 0x20 is 32 of 255, about 13 percent, so the map below stays
// visible through the sector. The selected colour uses the same alpha.
QColor EmergencyDetectorg::color = QColor::fromRgba(0x20FF1010);
QColor EmergencyDetectorg::selectedColor = QColor::fromRgba(0x20FFF308);

namespace {

// The outline of a detector item: cosmetic pen, the brush of its state.
void paintOutline(QPainter *painter, const QColor &fill)
{
    // Starts from the painter's current pen and changes only its cosmetic flag, so the line width
    // stays constant at any zoom. The pen and brush remain set on the painter for the paths the
    // caller draws next.
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(fill);
}

} // namespace

// --- detector ----------------------------------------------------------------

#if KAV_EDITOR_LEGACY
Detectorg::Detectorg(Detector *detector, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_detector(detector)
#else
Detectorg::Detectorg(Detector *detector, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_detector(detector)
#endif
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    // Added after setFlags, which replaces all flags. ItemSendsGeometryChanges above is what makes
    // Qt report position changes to itemChange.
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(detectorCursor);
    updateTooltip();
#if KAV_EDITOR_LEGACY
    // The carrier is the detector's QObject parent. A cast that does not match yields null, so the
    // pointers tell which kind of carrier it is.
    QObject *carrier = detector->parent();
    m_lane = qobject_cast<Lane *>(carrier);
    m_connection = qobject_cast<Connection *>(carrier);
    m_route = qobject_cast<Route *>(carrier);
#endif
}

Detectorg::~Detectorg() = default;

QRectF Detectorg::boundingRect() const
{
    return m_bounds;
}

QPainterPath Detectorg::shape() const
{
    return m_path;
}

int Detectorg::type() const
{
    return Type;
}

NetObject *Detectorg::networkObject()
{
    return m_detector;
}

void Detectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    // An explicit colour hides the selection colour too; resetColor brings the selection and
    // default colours back.
    const QColor fill = m_colour.isValid() ? m_colour : (isSelected() ? selectedColor : color);
    fillKeptPath(painter, m_path, QBrush(fill));
    // The signal controller's number of the detector, close up.
    const int id = detectorLabel(m_detector);
    // m11 is the horizontal scale of the view. Above 280000 device pixels per scene unit, a loop
    // 0.0001 units wide covers more than 28 pixels, enough room for a number. Labels of zero or
    // less are not drawn.
    if (id > 0 && painter->transform().m11() > 280000) {
        // The text is drawn in device coordinates, as its font would otherwise be scaled by the
        // huge zoom factor. The saved transform is restored for whatever is painted next.
        const QTransform t = painter->transform();
        painter->resetTransform();
        painter->drawText(t.mapRect(m_bounds), Qt::AlignCenter, QString::number(id));
        painter->setTransform(t);
    }
}

void Detectorg::setColor(QColor c)
{
    // Skips the repaint when nothing changes. An invalid colour passed here has the same effect as
    // resetColor.
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void Detectorg::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

// --- detector group ----------------------------------------------------------

#if KAV_EDITOR_LEGACY
DetectorGroupg::DetectorGroupg(DetectorGroup *group, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_group(group)
#else
DetectorGroupg::DetectorGroupg(DetectorGroup *group, Kavrela::GeoUtil *geo,
                               QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_group(group)
#endif
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(dtGroupCursor);
    updateTooltip();
#if KAV_EDITOR_LEGACY
    // Only the first detector is asked for its carrier; an empty group leaves both pointers null.
    const QList<Detector *> detectors = group->detectors();
    if (!detectors.isEmpty()) {
        m_lane = qobject_cast<Lane *>(detectors.first()->parent());
        m_connection = qobject_cast<Connection *>(detectors.first()->parent());
    }
#endif
}

DetectorGroupg::~DetectorGroupg()
{
    // The marker refers to m_markers as its registry, so it is deleted before the list is
    // destroyed.
    deleteMarkers(&m_markers);
}

QRectF DetectorGroupg::boundingRect() const
{
    return m_bounds;
}

QPainterPath DetectorGroupg::shape() const
{
    return m_path;
}

int DetectorGroupg::type() const
{
    return Type;
}

NetObject *DetectorGroupg::networkObject()
{
    return m_group;
}

void DetectorGroupg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintOutline(painter, isSelected() ? selectedColor : color);
    drawKeptPath(painter, m_path);
}

void DetectorGroupg::setEdit(bool on)
{
    // A non-empty list means that editing is on, so a call that asks for the present state does
    // nothing and no second marker can appear.
    if (on == !m_markers.isEmpty())
        return;
    deleteMarkers(&m_markers);
    if (!on)
        return;
    QVariantMap map;
    map.insert(QStringLiteral("DetectorGroup"), QVariant::fromValue<QObject *>(m_group));
    auto *marker = new DragDropMarker(scenePos(), map, this);
    // The marker gets the address of the list that holds it, so m_markers must stay at the same
    // place while the marker lives.
    marker->setRegistry(&m_markers);
    m_markers.append(marker);
}

// --- composite detector ------------------------------------------------------

#if KAV_EDITOR_LEGACY
CompositeDetectorg::CompositeDetectorg(CompositeDetector *detector, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_detector(detector)
#else
CompositeDetectorg::CompositeDetectorg(CompositeDetector *detector, Kavrela::GeoUtil *geo,
                                       QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_detector(detector)
#endif
{
    // Neither movable nor sending geometry changes, unlike the other items here: the user cannot
    // drag it, and Qt does not report position changes to itemChange.
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setCursor(compositeDtCursor);
    updateTooltip();
}

CompositeDetectorg::~CompositeDetectorg() = default;

QRectF CompositeDetectorg::boundingRect() const
{
    return m_bounds;
}

QPainterPath CompositeDetectorg::shape() const
{
    // Only the body takes clicks; the head and start paths are painted but add nothing to the hit
    // area.
    return m_body;
}

int CompositeDetectorg::type() const
{
    return Type;
}

NetObject *CompositeDetectorg::networkObject()
{
    return m_detector;
}

void CompositeDetectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QColor fill = isSelected() ? selectedColor : color;
    // Tested after the selection, so an invalid detector stays red even while selected.
    if (compositeDetectorInvalid(m_detector))
        fill = Qt::red;
    paintOutline(painter, fill);
    // All three paths share the pen and brush set above. Where they overlap, the start covers the
    // head and the head covers the body.
    drawKeptPath(painter, m_body);
    drawKeptPath(painter, m_head);
    drawKeptPath(painter, m_start);
}

// --- emergency detector ------------------------------------------------------

#if KAV_EDITOR_LEGACY
EmergencyDetectorg::EmergencyDetectorg(EmergencyDetector *detector, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_detector(detector)
#else
EmergencyDetectorg::EmergencyDetectorg(EmergencyDetector *detector, Kavrela::GeoUtil *geo,
                                       QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_detector(detector)
#endif
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(edetectorCursor);
    updateTooltip();
}

EmergencyDetectorg::~EmergencyDetectorg() = default;

QRectF EmergencyDetectorg::boundingRect() const
{
    return m_bounds;
}

QPainterPath EmergencyDetectorg::shape() const
{
    return m_path;
}

int EmergencyDetectorg::type() const
{
    return Type;
}

NetObject *EmergencyDetectorg::networkObject()
{
    return m_detector;
}

void EmergencyDetectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The selection changes the hue only; both colours are translucent, so items beneath the
    // sector remain visible.
    paintOutline(painter, isSelected() ? selectedColor : color);
    drawKeptPath(painter, m_path);
}

KAV_EDITOR_END
