// Projection service on the kernel's PROJ wrapper.
//
// Each service owns its own PROJ context, so services never share PROJ state
// and need no lock. Geographic coordinates cross the PROJ boundary in degrees,
// longitude first (the transformation is normalised for visualisation).
#include "geoutil.h"

#include "geopolyline.h"
#include "geoshape.h"
#include "kernel/projection.h"

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstring>

namespace Kavrela {

using KavKernel::Projection;

namespace {

// With +type=crs PROJ reads the string as a coordinate system and not as a transformation step.
const char kDefaultSource[] = "+proj=longlat +ellps=WGS84 +type=crs";
const char kTooLong[] = "setProjString: pj_str is too long";
const char kNotInit[] = "geoutil not initialized";

} // namespace

// Adds the last error text to the kernel's projection state, so the service reaches context,
// source and target directly through d.
struct GeoUtilPrivate : Projection
{
    GeoUtilPrivate() : Projection(kDefaultSource) {}

    QString lastError;
};

// The service owns this block; setProjectionStr() replaces it and the destructor frees it.
GeoUtil::GeoUtil() : d(new GeoUtilPrivate) {}

GeoUtil::~GeoUtil()
{
    delete d;
}

// The source definition and the last error are kept. Emptying targetDef matters: it is what lets
// latLonToGauss() define a new plane from the next point it converts.
void GeoUtil::clear()
{
    d->dropSource();
    d->dropTarget();
    d->targetDef.clear();
}

bool GeoUtil::isInit() const
{
    return d->target != nullptr;
}

// Points into targetDef, so it is good only until the definition changes. setProjectionStr()
// deletes the block holding it.
const char *GeoUtil::projectionStr() const
{
    return d->targetDef.constData();
}

const QString &GeoUtil::lastError() const
{
    return d->lastError;
}

bool GeoUtil::hasError() const
{
    return !d->lastError.isEmpty();
}

// A null or empty definition is ignored and the old plane stays. Any other text discards the old
// state first, so after a rejected definition no plane is left.
void GeoUtil::setProjectionStr(const char *definition)
{
    if (!definition || !*definition)
        return;
    delete d;
    // The new block starts with the default source, so a source set earlier is lost. Call
    // setSourceProjectionStr() after this method, not before.
    d = new GeoUtilPrivate;
    if (std::strlen(definition) > size_t(KavKernel::kMaxProjDefinition)) {
        d->lastError = QLatin1String(kTooLong);
        qWarning("%s", kTooLong);
        return;
    }
    d->targetDef = definition;
    QString reason;
    d->target = d->createCrs(d->targetDef, &reason);
    if (!d->target) {
        d->lastError = KavKernel::projInitError(d->targetDef, reason);
        // A rejected definition must not stay behind: projectionStr() would report it, and
        // latLonToGauss() defines a plane of its own only while targetDef is empty.
        d->targetDef.clear();
        qWarning("%s", qPrintable(d->lastError));
        return;
    }
    createSource();
}

void GeoUtil::setSourceProjectionStr(const char *definition)
{
    if (!definition || !*definition)
        return;
    if (std::strlen(definition) > size_t(KavKernel::kMaxProjDefinition)) {
        d->lastError = QLatin1String(kTooLong);
        qWarning("%s", kTooLong);
        return;
    }
    d->sourceDef = definition;
    // A source already in use is rebuilt at once from the new definition. Otherwise it is left to
    // the converters, which create it on demand.
    if (d->source) {
        d->dropSource();
        createSource();
    } else {
        d->dropForward();
    }
}

void GeoUtil::setProjectionBasePoint(double lon, double lat)
{
    initProjection(lon, lat);
}

bool GeoUtil::createSource()
{
    if (d->Projection::createSource(&d->lastError))
        return true;
    qWarning("%s", qPrintable(d->lastError));
    return false;
}

void GeoUtil::initProjection(double lon, double lat)
{
    d->lastError.clear();
    // The two silent results are listed instead of using a default, so a compiler can warn when a
    // new result is added to the enumeration.
    switch (d->definePlane(lon, lat, " +type=crs", &d->lastError)) {
    case Projection::PlaneRejected:
    case Projection::SourceFailed:
        qWarning("%s", qPrintable(d->lastError));
        break;
    case Projection::PlaneDefined:
    case Projection::BaseFailed:
        break;
    }
}

// Converts in place, longitude in *x and latitude in *y with the default source. It may define the
// plane on the way, so the first point converted can decide the result for all later ones.
bool GeoUtil::latLonToGauss(double *x, double *y)
{
    d->lastError.clear();
    if (!d->source && !createSource())
        return false;
    if (!d->target && d->targetDef.isEmpty()) {
        // No plane yet: the first converted point becomes its base point.
        double lon = *x, lat = *y;
        // The base point must be longitude and latitude. If the source is itself a projected
        // system, a copy of the point is first taken to the geographic system beneath it; *x and
        // *y are untouched so far.
        if (!d->isGeographic(d->source)) {
            PJ *geographic = proj_crs_get_geodetic_crs(d->ctx, d->source);
            QString error;
            const bool ok = geographic && d->transformOnce(d->source, geographic, &lon, &lat, &error);
            // Without a geographic system transformOnce() did not run and left no text, so the
            // reason is fetched from the context.
            if (!geographic)
                error = d->projError(proj_context_errno(d->ctx));
            // The system returned by PROJ belongs to the caller and is released on success and
            // failure alike.
            proj_destroy(geographic);
            if (!ok) {
                d->lastError = KavKernel::projForwardError(error);
                return false;
            }
        }
        initProjection(lon, lat);
        if (!d->target)
            return false;
    }
    if (!d->target) {
        d->lastError = QLatin1String(kNotInit);
        return false;
    }
    QString error;
    if (!d->transform(PJ_FWD, x, y, &error)) {
        d->lastError = KavKernel::projForwardError(error);
        return false;
    }
    // Drops anything initProjection() may have noted, so hasError() is false after a successful
    // conversion.
    d->lastError.clear();
    return true;
}

bool GeoUtil::gaussToLatLon(double *x, double *y)
{
    d->lastError.clear();
    // Unlike the forward direction, no plane is defined here: plane coordinates cannot supply a
    // base point.
    if (!d->target) {
        d->lastError = QLatin1String(kNotInit);
        return false;
    }
    if (!d->source && !createSource())
        return false;
    QString error;
    if (!d->transform(PJ_INV, x, y, &error)) {
        d->lastError = KavKernel::projInverseError(error);
        return false;
    }
    return true;
}

// --- geo -> XY -----------------------------------------------------------

QPointF GeoUtil::geoToXY(const QPointF &p)
{
    double x = p.x(), y = p.y();
    // The result is not checked, so the caller has to ask hasError(). Each conversion clears the
    // error first, so after a line or a list it speaks of the last point alone.
    latLonToGauss(&x, &y);
    return QPointF(x, y);
}

void GeoUtil::geoToXY(QPointF *p)
{
    if (p)
        *p = geoToXY(*p);
}

QLineF GeoUtil::geoToXY(const QLineF &line)
{
    // Converted in its own statement because C++ does not fix the order of constructor arguments,
    // and the first point converted may become the base point of the plane.
    const QPointF p1 = geoToXY(line.p1());
    return QLineF(p1, geoToXY(line.p2()));
}

void GeoUtil::geoToXY(QLineF *line)
{
    if (line)
        *line = geoToXY(*line);
}

QRectF GeoUtil::geoToXY(const QRectF &r)
{
    // isNull() means width and height are both 0, so QRectF(5, 5, 0, 0) also comes back
    // unconverted. This keeps an unset rectangle from defining the plane.
    if (r.isNull())
        return r;
    // Two opposite corners are converted, so the result is spanned by them and need not enclose
    // the projected edges.
    const QPointF topLeft = geoToXY(r.topLeft());
    return QRectF(topLeft, geoToXY(r.bottomRight()));
}

void GeoUtil::geoToXY(QRectF *r)
{
    if (!r || r->isNull())
        return;
    const QPointF topLeft = geoToXY(r->topLeft());
    const QPointF bottomRight = geoToXY(r->bottomRight());
    r->setTopLeft(topLeft);
    r->setBottomRight(bottomRight);
}

void GeoUtil::geoToXY(double *x, double *y)
{
    if (x && y)
        latLonToGauss(x, y);
}

void GeoUtil::geoToXY(GeoPolyline *polyline)
{
    if (!polyline)
        return;
    for (QPointF *p = polyline->begin(); p != polyline->end(); ++p)
        geoToXY(p);
    // The points were changed through raw pointers, so the bound is brought up to date once after
    // the loop.
    polyline->updateBound();
}

void GeoUtil::geoToXY(GeoShape *shape)
{
    // A shape of fewer than two points keeps its coordinates, whereas a polyline of one point is
    // converted.
    if (!shape || shape->size() < 2)
        return;
    for (QPointF &p : *shape)
        geoToXY(&p);
}

// --- XY -> geo -----------------------------------------------------------

QPointF GeoUtil::xyToGeo(const QPointF &p)
{
    double x = p.x(), y = p.y();
    if (gaussToLatLon(&x, &y))
        return QPointF(x, y);
    // On failure the input comes back as it was, still in plane coordinates; the error text is the
    // sign of it.
    return p;
}

void GeoUtil::xyToGeo(QPointF *p)
{
    if (p)
        *p = xyToGeo(*p);
}

QLineF GeoUtil::xyToGeo(const QLineF &line)
{
    const QPointF p1 = xyToGeo(line.p1());
    return QLineF(p1, xyToGeo(line.p2()));
}

void GeoUtil::xyToGeo(QLineF *line)
{
    if (line)
        *line = xyToGeo(*line);
}

QRectF GeoUtil::xyToGeo(const QRectF &r)
{
    const QPointF topLeft = xyToGeo(r.topLeft());
    return QRectF(topLeft, xyToGeo(r.bottomRight()));
}

void GeoUtil::xyToGeo(QRectF *r)
{
    if (!r)
        return;
    const QPointF topLeft = xyToGeo(r->topLeft());
    const QPointF bottomRight = xyToGeo(r->bottomRight());
    r->setTopLeft(topLeft);
    r->setBottomRight(bottomRight);
}

void GeoUtil::xyToGeo(double *x, double *y)
{
    if (!x || !y)
        return;
    // Works on copies so that a failed conversion leaves both of the caller's values alone.
    double cx = *x, cy = *y;
    if (gaussToLatLon(&cx, &cy)) {
        *x = cx;
        *y = cy;
    }
}

void GeoUtil::xyToGeo(GeoPolyline *polyline)
{
    if (!polyline)
        return;
    for (QPointF *p = polyline->begin(); p != polyline->end(); ++p)
        xyToGeo(p);
    polyline->updateBound();
}

void GeoUtil::xyToGeo(GeoShape *shape)
{
    if (!shape || shape->size() < 2)
        return;
    for (QPointF &p : *shape)
        xyToGeo(&p);
}

// --- derived operations --------------------------------------------------

QPointF GeoUtil::translatePoint(const QPointF &p, double dx, double dy)
{
    // dx and dy are in units of the plane, while p and the result are geographic.
    return xyToGeo(geoToXY(p) + QPointF(dx, dy));
}

QLineF GeoUtil::geoParallel(const QLineF &line, double d, bool forward)
{
    // For a distance of practically nothing the projection there and back is skipped, and with it
    // the rounding.
    if (std::fabs(d) <= 1e-12)
        return forward ? line : QLineF(line.p2(), line.p1());
    const QLineF xy = geoToXY(line);
    // The shift is worked out in the plane. For (0,0) to (10,0) and d = 2 the normal shortened to
    // 2 ends at (0,-2), so both ends move by (0,-2); with forward false the half turn makes it
    // (0,2).
    QLineF normal = xy.normalVector();
    normal.setLength(d);
    if (!forward)
        normal.setAngle(normal.angle() + 180);
    const QPointF shift = normal.p2() - normal.p1();
    return xyToGeo(QLineF(xy.p1() + shift, xy.p2() + shift));
}

} // namespace Kavrela
