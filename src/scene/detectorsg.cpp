#include "detectorsg.h"

#include "dragdropmarker.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/route.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "road/connection.h"
#include "road/lane.h"

#include <QPainter>
#include <QTransform>

namespace Kavrelga {

QColor Detectorg::color = QColor(0x72, 0xBC, 0xD2);
QColor Detectorg::selectedColor = QColor(0xFF, 0xF3, 0x08);
QColor DetectorGroupg::color = QColor(0x47, 0x4E, 0xD2);
QColor DetectorGroupg::selectedColor = QColor(0xEF, 0xFF, 0x3E);
QColor CompositeDetectorg::color = QColor(0x47, 0x4E, 0xD2);
QColor CompositeDetectorg::selectedColor = QColor(0xEF, 0xFF, 0x3E);
QColor EmergencyDetectorg::color = QColor::fromRgba(0x20FF1010);
QColor EmergencyDetectorg::selectedColor = QColor::fromRgba(0x20FFF308);

namespace {

// The point of the carrier nearest to p (model metres) and its distance
// along the carrier from the start.
QPointF onCarrier(const Kavrela::GeoPolyline &skeleton, const QPointF &p, double *distance)
{
    return skeleton.pointOn(p, distance, true);
}

// Places a positioned item at the model position and makes its path and
// bounds relative to it.
void place(GenericGraphicsItem *item, const QPointF &modelPos, QPainterPath *path,
           QRectF *bounds, bool *repositioning)
{
    xyPathToGeo(*path, item->geoUtil());
    *bounds = path->boundingRect();
    *repositioning = true;
    item->setPos(item->geoPos(modelPos));
    *repositioning = false;
    path->translate(-item->pos());
    bounds->translate(-item->pos());
}

void syncMovable(GenericGraphicsItem *item)
{
    if (bool(item->flags() & QGraphicsItem::ItemIsMovable) == item->isReadOnly())
        item->setFlag(QGraphicsItem::ItemIsMovable, !item->isReadOnly());
}

} // namespace

// --- detector ----------------------------------------------------------------

Detectorg::Detectorg(Kavrela::Detector *detector, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_detector(detector)
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(detectorCursor);
    updateTooltip();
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

Kavrela::NetObject *Detectorg::networkObject()
{
    return m_detector;
}

void Detectorg::objectChanged(int)
{
    prepareGeometryChange();
    syncMovable(this);
    QObject *carrier = m_detector->parent();
    m_lane = qobject_cast<Kavrela::Lane *>(carrier);
    m_connection = qobject_cast<Kavrela::Connection *>(carrier);
    m_route = qobject_cast<Kavrela::Route *>(carrier);
    Kavrela::GeoShape s = m_detector->shape();
    s.close();
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(s));
    place(this, m_detector->pos(), &m_path, &m_bounds, &m_repositioning);
}

QVariant Detectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning) {
        Kavrela::NetObject *carrier = m_lane ? static_cast<Kavrela::NetObject *>(m_lane)
                                    : m_connection ? static_cast<Kavrela::NetObject *>(m_connection)
                                                   : static_cast<Kavrela::NetObject *>(m_route);
        if (!carrier)
            return value;
        double d = 0;
        const QPointF q = onCarrier(carrier->skeleton(), netPos(value.toPointF()), &d);
        m_detector->setDistance(d);
        return geoPos(q);
    }
    return value;
}

void Detectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    const QColor fill = m_colour.isValid() ? m_colour : (isSelected() ? selectedColor : color);
    painter->fillPath(m_path, QBrush(fill));
    const int id = m_detector->tlId();
    if (id > 0 && painter->transform().m11() > 280000) {
        const QTransform t = painter->transform();
        painter->resetTransform();
        painter->drawText(t.mapRect(m_bounds), Qt::AlignCenter, QString::number(id));
        painter->setTransform(t);
    }
}

void Detectorg::setColor(QColor c)
{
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

// --- detector group --------------------------------------------------------------

DetectorGroupg::DetectorGroupg(Kavrela::DetectorGroup *group, Kavrela::GeoUtil *geo,
                               QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_group(group)
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(dtGroupCursor);
    updateTooltip();
}

DetectorGroupg::~DetectorGroupg()
{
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

Kavrela::NetObject *DetectorGroupg::networkObject()
{
    return m_group;
}

void DetectorGroupg::objectChanged(int)
{
    prepareGeometryChange();
    syncMovable(this);
    m_path = QPainterPath();
    Kavrela::GeoPolyline line;
    Kavrela::GeoShape circle;
    QPointF previous;
    const QList<Kavrela::Detector *> detectors = m_group->detectors();
    for (Kavrela::Detector *detector : detectors) {
        const QPointF p = detector->pos();
        if (circle.isEmpty())
            circle.addEllipse(p, 1, 1);
        else
            circle.translate(p - previous);
        previous = p;
        m_path.addPolygon(QPolygonF(circle));
        line.append(p);
    }
    QPainterPath band;
    band.addPolygon(QPolygonF(line.stroke(1.0)));
    m_path = m_path.united(band);
    place(this, m_group->pos(), &m_path, &m_bounds, &m_repositioning);
    if (!m_markers.isEmpty())
        m_markers.first()->setPos(scenePos());
}

QVariant DetectorGroupg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning) {
        // The detectors and their carrier as they are now: a detector or lane
        // deleted since the last refresh must not be written through.
        const QList<Kavrela::Detector *> detectors = m_group->detectors();
        if (detectors.isEmpty())
            return value;
        QObject *carrierObject = detectors.first()->parent();
        auto *lane = qobject_cast<Kavrela::Lane *>(carrierObject);
        auto *connection = qobject_cast<Kavrela::Connection *>(carrierObject);
        if (!lane && !connection)
            return value;
        const Kavrela::GeoPolyline skeleton = lane ? lane->skeleton() : connection->skeleton();
        double dc = 0;
        double dp = 0;
        onCarrier(skeleton, m_group->pos(), &dc);
        onCarrier(skeleton, netPos(value.toPointF()), &dp);
        for (Kavrela::Detector *detector : detectors)
            detector->setDistance(detector->distance() + dp - dc);
        return geoPos(m_group->pos());
    }
    return value;
}

void DetectorGroupg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    painter->drawPath(m_path);
}

void DetectorGroupg::setEdit(bool on)
{
    if (on == !m_markers.isEmpty())
        return;
    deleteMarkers(&m_markers);
    if (!on)
        return;
    QVariantMap map;
    map.insert(QStringLiteral("DetectorGroup"), QVariant::fromValue<QObject *>(m_group));
    auto *marker = new DragDropMarker(scenePos(), map, this);
    marker->setRegistry(&m_markers);
    m_markers.append(marker);
}

// --- composite detector -------------------------------------------------------------

CompositeDetectorg::CompositeDetectorg(Kavrela::CompositeDetector *detector,
                                       Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_detector(detector)
{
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
    return m_body;
}

int CompositeDetectorg::type() const
{
    return Type;
}

Kavrela::NetObject *CompositeDetectorg::networkObject()
{
    return m_detector;
}

void CompositeDetectorg::objectChanged(int)
{
    prepareGeometryChange();
    m_body = QPainterPath();
    m_head = QPainterPath();
    m_start = QPainterPath();
    m_bounds = QRectF();
    const Kavrela::GeoPolyline s = m_detector->skeleton();
    if (s.isEmpty())
        return;
    const Kavrela::GeoPolyline b = s.part(0, s.length() - 2, true);
    if (b.count() >= 2) {
        const QLineF last = b.lastLine();
        QTransform frame;
        frame.translate(last.p2().x(), last.p2().y());
        frame.rotate(-last.angle());
        const QPolygonF head(QVector<QPointF>{frame.map(QPointF(0, -0.8)), frame.map(QPointF(2, 0)),
                                              frame.map(QPointF(0, 0.8)),
                                              frame.map(QPointF(0, -0.8))});
        m_head.addPolygon(head);
    }
    m_body.addPolygon(QPolygonF(b.stroke(1.0)));
    Kavrela::GeoShape circle;
    circle.addEllipse(s.constFirst(), 1, 1);
    m_start.addPolygon(QPolygonF(circle));
    xyPathToGeo(m_body, geoUtil());
    xyPathToGeo(m_head, geoUtil());
    xyPathToGeo(m_start, geoUtil());
    m_bounds = m_body.boundingRect() | m_head.boundingRect() | m_start.boundingRect();
}

QVariant CompositeDetectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        const double base = parentItem() ? parentItem()->zValue() : 0;
        setZValue(value.toBool() ? base + 0.1 : base);
    }
    return QGraphicsItem::itemChange(change, value);
}

void CompositeDetectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    QColor fill = isSelected() ? selectedColor : color;
    if (!m_detector->isValid())
        fill = Qt::red;
    painter->setBrush(fill);
    painter->drawPath(m_body);
    painter->drawPath(m_head);
    painter->drawPath(m_start);
}

// --- emergency detector -------------------------------------------------------------

EmergencyDetectorg::EmergencyDetectorg(Kavrela::EmergencyDetector *detector,
                                       Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_detector(detector)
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

Kavrela::NetObject *EmergencyDetectorg::networkObject()
{
    return m_detector;
}

void EmergencyDetectorg::objectChanged(int)
{
    prepareGeometryChange();
    syncMovable(this);
    const QPointF p = m_detector->pos();
    const double r = m_detector->radius();
    // The dot and the sector merged into one outline, whatever their
    // orientations.
    QPainterPath dot;
    dot.addEllipse(p, 2, 2);
    QPainterPath sector;
    sector.moveTo(p);
    sector.arcTo(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r),
                 m_detector->directionAngle() - m_detector->sweepAngle() / 2,
                 m_detector->sweepAngle());
    sector.closeSubpath();
    m_path = dot.united(sector).simplified();
    place(this, p, &m_path, &m_bounds, &m_repositioning);
}

QVariant EmergencyDetectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning)
        m_detector->setPos(netPos(value.toPointF()));
    return value;
}

void EmergencyDetectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    painter->drawPath(m_path);
}

} // namespace Kavrelga
