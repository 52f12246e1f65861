// The process-wide projection of the legacy model on the kernel's PROJ
// wrapper.
#include "geofunctions.h"
#include "projection_p.h"

#include "geometry/kernel/projection.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using KavKernel::Projection;

namespace {

quint64 callCount = 0;
quint64 generation = 1;
// The last generation handed out: none is handed out twice, so that what
// was kept under one generation is never taken for what another one gives.
quint64 lastGeneration = 1;
// Definitions of the source system since the process started.
quint64 sourceChanges = 0;

void newGeneration()
{
    generation = ++lastGeneration;
}
// Conversions to the plane that gave the input back: no plane, or PROJ failed.
quint64 forwardFailures = 0;

const char kSourceDefinition[] = "+proj=latlong +ellps=WGS84";

Projection &projection()
{
    static Projection p(kSourceDefinition);
    return p;
}

// Creates the source system; a library never ends its host, so a failure
// is only reported.
bool createSource(Projection &p)
{
    QString error;
    if (p.createSource(&error))
        return true;
    qCritical("%s", qPrintable(error));
    return false;
}

// The source system exists or has been created. Asked at every conversion:
// the answer is mostly at hand.
inline bool ensureSource(Projection &p)
{
    return p.source || createSource(p);
}

quint64 bits(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The same bits: -0 and 0 are different points here.
bool sameBits(double a, double b)
{
    return bits(a) == bits(b);
}

// Conversions made under the current generation, one table per direction: a
// point converted again gets what PROJ gave for it, without a second call.
// Each point has a set of two slots (by its bits), where a later point takes
// the place of the older one; only successful conversions of finite points
// are kept. The table stays small enough for the processor's caches: a
// larger one costs more in slow reads than it saves in calls.
class Conversions
{
public:
    bool find(double *x, double *y)
    {
        if (m_generation != generation || std::isnan(*x))
            return false;
        const std::size_t set = setOf(*x, *y);
        for (std::size_t i = set; i < set + kWays; ++i) {
            const Slot &slot = m_slots[i];
            if (sameBits(slot.x, *x) && sameBits(slot.y, *y)) {
                *x = slot.outX;
                *y = slot.outY;
                return true;
            }
        }
        return false;
    }

    void keep(double x, double y, double outX, double outY)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (m_generation != generation) {
            // Made under another plane: all of it is void.
            m_slots.assign(std::size_t(1) << kBits, Slot());
            m_generation = generation;
        }
        // The newest point of its set comes first; the oldest one leaves.
        const std::size_t set = setOf(x, y);
        m_slots[set + 1] = m_slots[set];
        m_slots[set] = Slot{x, y, outX, outY};
    }

private:
    static constexpr int kBits = 15;
    // Slots per set.
    static constexpr std::size_t kWays = 2;

    // An unused slot holds a NaN, which no finite point matches.
    struct Slot
    {
        double x = std::numeric_limits<double>::quiet_NaN();
        double y = 0;
        double outX = 0;
        double outY = 0;
    };

    // The first slot of the point's set.
    static std::size_t setOf(double x, double y)
    {
        const quint64 h = bits(x) * 0x9E3779B97F4A7C15ull ^ bits(y) * 0xC2B2AE3D27D4EB4Full;
        return std::size_t((h ^ (h >> 29)) >> (64 - kBits)) & ~std::size_t(kWays - 1);
    }

    std::vector<Slot> m_slots;
    quint64 m_generation = 0;
};

Conversions &forwardConversions()
{
    static Conversions c;
    return c;
}

Conversions &inverseConversions()
{
    static Conversions c;
    return c;
}

// The plane of the default source system is a transverse Mercator, and
// PROJ's operation between the two is a conversion of degrees to radians
// followed by the projection. Handing the projection itself the radians
// spares PROJ's pipeline steps per point. It serves only a plane whose check
// over sample points gives the operation's results bit for bit; any other
// plane, and any point it cannot convert, goes through the operation.
class DirectPlane
{
public:
    ~DirectPlane()
    {
        drop();
        if (m_context)
            proj_context_destroy(m_context);
    }

    // The projection for the current plane; null when the operation is to be
    // used.
    PJ *plane()
    {
        if (m_generation != generation || m_enabled != enabled) {
            drop();
            m_generation = generation;
            m_enabled = enabled;
            if (enabled)
                m_pj = create(context());
        }
        return m_pj;
    }

    static bool forward(PJ *pj, double *x, double *y)
    {
        return convert(pj, PJ_FWD, *x * kRadians, *y * kRadians, x, y);
    }

    static bool inverse(PJ *pj, double *x, double *y)
    {
        double lam = 0, phi = 0;
        if (!convert(pj, PJ_INV, *x, *y, &lam, &phi))
            return false;
        *x = lam / kRadians;
        *y = phi / kRadians;
        return true;
    }

    static bool enabled;

private:
    static constexpr double kRadians = M_PI / 180;

    // The result only when PROJ gave a finite pair without an error. Only
    // these calls use the projection, and a failure resets its error state.
    static bool convert(PJ *pj, PJ_DIRECTION direction, double inX, double inY, double *outX,
                        double *outY)
    {
        const PJ_COORD out = proj_trans(pj, direction, proj_coord(inX, inY, 0, 0));
        if (proj_errno(pj) != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
            proj_errno_reset(pj);
            return false;
        }
        *outX = out.xy.x;
        *outY = out.xy.y;
        return true;
    }

    void drop()
    {
        if (m_pj)
            proj_destroy(m_pj);
        m_pj = nullptr;
    }

    // A context of its own, silent: a point the projection cannot convert
    // goes through the operation, which reports it.
    PJ_CONTEXT *context()
    {
        if (!m_context) {
            m_context = proj_context_create();
            if (m_context)
                proj_log_level(m_context, PJ_LOG_NONE);
        }
        return m_context;
    }

    static PJ *create(PJ_CONTEXT *context);

    PJ_CONTEXT *m_context = nullptr;
    PJ *m_pj = nullptr;
    quint64 m_generation = 0;
    bool m_enabled = false;
};

bool DirectPlane::enabled = true;

DirectPlane &directPlane()
{
    static DirectPlane d;
    return d;
}

// A plane exists, made around (lon, lat) when there was none.
bool ensurePlane(double lon, double lat)
{
    Projection &p = projection();
    if (!ensureSource(p))
        return false;
    if (!p.target && p.targetDef.isEmpty())
        initProjection(lon, lat);
    return p.target != nullptr;
}

void toPlane(double *x, double *y)
{
    if (!ensurePlane(*x, *y)) {
        ++forwardFailures;
        return;
    }
    Conversions &known = forwardConversions();
    if (known.find(x, y))
        return;
    const double inX = *x;
    const double inY = *y;
    ++callCount;
    if (PJ *direct = directPlane().plane()) {
        if (DirectPlane::forward(direct, x, y)) {
            known.keep(inX, inY, *x, *y);
            return;
        }
        *x = inX;
        *y = inY;
    }
    QString error;
    if (!projection().transform(PJ_FWD, x, y, &error)) {
        ++forwardFailures;
        qWarning("%s", qPrintable(KavKernel::projForwardError(error)));
    } else {
        known.keep(inX, inY, *x, *y);
    }
}

void toGeo(double *x, double *y)
{
    Projection &p = projection();
    // Without a plane nothing can be converted, and metres cannot define one.
    if (!p.target || !ensureSource(p))
        return;
    Conversions &known = inverseConversions();
    if (known.find(x, y))
        return;
    const double inX = *x;
    const double inY = *y;
    ++callCount;
    if (PJ *direct = directPlane().plane()) {
        if (DirectPlane::inverse(direct, x, y)) {
            known.keep(inX, inY, *x, *y);
            return;
        }
        *x = inX;
        *y = inY;
    }
    QString error;
    if (!p.transform(PJ_INV, x, y, &error))
        qWarning("%s", qPrintable(KavKernel::projInverseError(error)));
    else
        known.keep(inX, inY, *x, *y);
}

PJ *DirectPlane::create(PJ_CONTEXT *context)
{
    Projection &p = projection();
    if (!context || !p.source || !p.target || p.sourceDef != kSourceDefinition
        || !p.targetDef.startsWith("+proj=tmerc ")
        || !p.targetDef.endsWith(" +ellps=WGS84 +units=m +no_defs"))
        return nullptr;
    PJ *pj = proj_create(context, p.targetDef.constData());
    if (!pj)
        return nullptr;
    if (proj_is_crs(pj)) {
        proj_destroy(pj);
        return nullptr;
    }
    // Plane points from a metre to a hundred kilometres off the base either
    // way, and the geographic points they give, must come out the same both
    // ways.
    static const double offsets[] = {-100000, -7654.321, -250.5, -1, 0, 0.001, 3.25, 99.9,
                                     1234.5678, 45000};
    for (double px : offsets) {
        for (double py : offsets) {
            double gx = px, gy = py, dx = px, dy = py;
            QString error;
            if (!p.transform(PJ_INV, &gx, &gy, &error) || !inverse(pj, &dx, &dy)
                || !sameBits(gx, dx) || !sameBits(gy, dy)) {
                proj_destroy(pj);
                return nullptr;
            }
            double fx = gx, fy = gy;
            if (!p.transform(PJ_FWD, &fx, &fy, &error) || !forward(pj, &gx, &gy)
                || !sameBits(fx, gx) || !sameBits(fy, gy)) {
                proj_destroy(pj);
                return nullptr;
            }
        }
    }
    return pj;
}

QPointF pointToPlane(const QPointF &pt)
{
    double x = pt.x(), y = pt.y();
    toPlane(&x, &y);
    return QPointF(x, y);
}

QPointF pointToGeo(const QPointF &pt)
{
    double x = pt.x(), y = pt.y();
    toGeo(&x, &y);
    return QPointF(x, y);
}

// Every point from the first on; fewer than 2 points come back unchanged.
template <typename Value>
Value convertedPoints(const Value &value, QPointF (*convert)(const QPointF &), bool flat)
{
    if (value.count() < 2)
        return value;
    QVector<QPointF> points;
    points.reserve(value.count());
    for (const QPointF &pt : value.points())
        points.append(convert(pt));
    return Value(points, flat);
}

} // namespace

void initProjection(double lon, double lat)
{
    newGeneration();
    Projection &p = projection();
    if (!ensureSource(p))
        return;
    QString error;
    switch (p.definePlane(lon, lat, "", &error)) {
    case Projection::PlaneDefined:
        break;
    case Projection::SourceFailed:
        qCritical("%s", qPrintable(error));
        break;
    case Projection::PlaneRejected:
    case Projection::BaseFailed:
        qWarning("%s", qPrintable(error));
        break;
    }
}

void clearProjection()
{
    newGeneration();
    Projection &p = projection();
    p.dropTarget();
    p.targetDef.clear();
}

const char *projectionStr()
{
    return projection().targetDef.constData();
}

ProjectionPlaneKeeper::ProjectionPlaneKeeper()
    : m_definition(projection().targetDef), m_generation(generation), m_sourceChanges(sourceChanges)
{
}

ProjectionPlaneKeeper::~ProjectionPlaneKeeper()
{
    Projection &p = projection();
    if (p.targetDef != m_definition || (p.target != nullptr) != !m_definition.isEmpty()) {
        if (m_definition.isEmpty()) {
            clearProjection();
        } else {
            newGeneration();
            p.dropTarget();
            p.targetDef = m_definition;
            QString reason;
            p.target = p.createCrs(m_definition, &reason);
            if (!p.target)
                p.targetDef.clear();
        }
    }
    // The plane of the same definition from the same source system converts
    // as the one kept did: what was converted under the kept generation holds
    // again, and a large network's geometry is not converted anew after each
    // look aside.
    if (p.targetDef == m_definition && sourceChanges == m_sourceChanges)
        generation = m_generation;
}

void setProjectionSourceDefinition(const char *definition)
{
    newGeneration();
    ++sourceChanges;
    Projection &p = projection();
    p.dropSource();
    clearProjection();
    p.sourceDef = definition && *definition ? QByteArray(definition) : QByteArray(kSourceDefinition);
}

void setDirectPlaneConversions(bool on)
{
    DirectPlane::enabled = on;
}

bool directPlaneConversions()
{
    return directPlane().plane() != nullptr;
}

quint64 projectionCallCount()
{
    return callCount;
}

quint64 projectionGeneration()
{
    return generation;
}

bool pointsToPlane(const QVector<QPointF> &points, QVector<QPointF> *out)
{
    const quint64 startGeneration = generation;
    const quint64 startFailures = forwardFailures;
    out->clear();
    out->reserve(points.size());
    for (const QPointF &pt : points)
        out->append(pointToPlane(pt));
    return generation == startGeneration && forwardFailures == startFailures;
}

// --- geographic to plane ----------------------------------------------------

GeoPolyline geoToXY(const GeoPolyline &polyline)
{
    if (polyline.count() < 2)
        return polyline;
    return GeoPolyline(polyline.planePoints(), true);
}

GeoShape geoToXY(const GeoShape &shape)
{
    if (shape.count() < 2)
        return shape;
    return GeoShape(shape.planePoints(), true);
}

QLineF geoToXY(const QLineF &line)
{
    const QPointF p2 = pointToPlane(line.p2());
    return QLineF(pointToPlane(line.p1()), p2);
}

QPointF geoToXY(const QPointF &p)
{
    return pointToPlane(p);
}

QRectF geoToXY(const QRectF &r)
{
    const QPointF bottomRight = pointToPlane(r.bottomRight());
    return QRectF(pointToPlane(r.topLeft()), bottomRight);
}

void geoToXY(double *x, double *y)
{
    if (x && y)
        toPlane(x, y);
}

void geoToXY(QLineF *line)
{
    if (!line)
        return;
    const QPointF p1 = pointToPlane(line->p1());
    line->setPoints(p1, pointToPlane(line->p2()));
}

void geoToXY(QPointF *p)
{
    if (p)
        *p = pointToPlane(*p);
}

void geoToXY(QRectF *r)
{
    if (!r)
        return;
    const QPointF topLeft = pointToPlane(r->topLeft());
    const QPointF bottomRight = pointToPlane(r->bottomRight());
    *r = QRectF(topLeft, bottomRight);
}

// --- plane to geographic ----------------------------------------------------

GeoPolyline xyToGeo(const GeoPolyline &polyline)
{
    return convertedPoints(polyline, pointToGeo, false);
}

GeoShape xyToGeo(const GeoShape &shape)
{
    return convertedPoints(shape, pointToGeo, false);
}

QLineF xyToGeo(const QLineF &line)
{
    const QPointF p2 = pointToGeo(line.p2());
    return QLineF(pointToGeo(line.p1()), p2);
}

QPointF xyToGeo(const QPointF &p)
{
    return pointToGeo(p);
}

QRectF xyToGeo(const QRectF &r)
{
    const QPointF bottomRight = pointToGeo(r.bottomRight());
    return QRectF(pointToGeo(r.topLeft()), bottomRight);
}

void xyToGeo(double *x, double *y)
{
    if (x && y)
        toGeo(x, y);
}

void xyToGeo(QLineF *line)
{
    if (!line)
        return;
    const QPointF p1 = pointToGeo(line->p1());
    line->setPoints(p1, pointToGeo(line->p2()));
}

void xyToGeo(QPointF *p)
{
    if (p)
        *p = pointToGeo(*p);
}

void xyToGeo(QRectF *r)
{
    if (!r)
        return;
    const QPointF topLeft = pointToGeo(r->topLeft());
    const QPointF bottomRight = pointToGeo(r->bottomRight());
    *r = QRectF(topLeft, bottomRight);
}

void xyToGeo(GeoPolyline *polyline)
{
    if (!polyline)
        return;
    for (int i = 0; i < polyline->count(); ++i)
        polyline->setPoint(i, pointToGeo(polyline->at(i)));
}
