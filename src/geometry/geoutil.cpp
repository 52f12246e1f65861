// Projection service on PROJ's proj.h interface.
//
// Each service owns its own PROJ context, so services never share PROJ state
// and need no lock. Geographic coordinates cross the PROJ boundary in degrees,
// longitude first (the transformation is normalised for visualisation).
#include "geoutil.h"

#include "geopolyline.h"
#include "geoshape.h"

#include <QByteArray>
#include <QtGlobal>

#include <proj.h>

#include <cmath>
#include <cstring>

namespace Kavrela {

namespace {

const char kDefaultSource[] = "+proj=longlat +ellps=WGS84 +type=crs";
// Longest definition text the service keeps.
const int kMaxDefinition = 511;
const char kTooLong[] = "setProjString: pj_str is too long";
const char kNotInit[] = "geoutil not initialized";

void projLogCallback(void *data, int level, const char *message);

bool isGeographicCrs(PJ_CONTEXT *ctx, PJ *crs)
{
    switch (proj_get_type(crs)) {
    case PJ_TYPE_GEOGRAPHIC_CRS:
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        return true;
    case PJ_TYPE_BOUND_CRS: {
        PJ *base = proj_get_source_crs(ctx, crs);
        const bool geographic = base && isGeographicCrs(ctx, base);
        proj_destroy(base);
        return geographic;
    }
    default:
        return false;
    }
}

// A PROJ string without "+type=crs" names an operation rather than a
// coordinate system; such definitions are read as coordinate systems.
QByteArray crsText(const QByteArray &definition)
{
    const QByteArray t = definition.trimmed();
    if ((t.startsWith('+') || t.startsWith("proj=")) && !t.contains("type=crs"))
        return definition + " +type=crs";
    return definition;
}

QByteArray tmercDefinition(double lon, double lat, double x0, double y0)
{
    QByteArray text = QString::asprintf("+proj=tmerc +lat_0=%.4f +lon_0=%.4f +k=1 +x_0=%.4f "
                                        "+y_0=%.4f +ellps=WGS84 +units=m +no_defs +type=crs",
                                        lat, lon, x0, y0)
                          .toLatin1();
    // A decimal comma would make the text invalid for PROJ.
    text.replace(',', '.');
    return text.left(kMaxDefinition);
}

QString initError(const QByteArray &definition, const QString &reason)
{
    return QStringLiteral("pj_init_plus(%1) error:%2").arg(QString::fromUtf8(definition), reason);
}

} // namespace

struct GeoUtilPrivate
{
    GeoUtilPrivate()
        : ctx(proj_context_create())
        , sourceDef(kDefaultSource)
    {
        proj_log_func(ctx, this, projLogCallback);
        // Definitions come from documents: they must never make PROJ fetch
        // grids or other resources from the network.
        proj_context_set_enable_network(ctx, 0);
    }

    ~GeoUtilPrivate()
    {
        dropForward();
        proj_destroy(source);
        proj_destroy(target);
        proj_context_destroy(ctx);
    }

    GeoUtilPrivate(const GeoUtilPrivate &) = delete;
    GeoUtilPrivate &operator=(const GeoUtilPrivate &) = delete;

    void dropForward()
    {
        proj_destroy(forward);
        forward = nullptr;
    }
    void dropTarget()
    {
        dropForward();
        proj_destroy(target);
        target = nullptr;
    }
    void dropSource()
    {
        dropForward();
        proj_destroy(source);
        source = nullptr;
    }

    // PROJ's description of the last failure of this context.
    QString projError(int code)
    {
        if (!projMessage.isEmpty()) {
            QString text = projMessage;
            const QString prefix = QStringLiteral("proj_create: ");
            if (text.startsWith(prefix))
                text.remove(0, prefix.size());
            return text;
        }
        return QString::fromUtf8(proj_context_errno_string(ctx, code ? code : PROJ_ERR_OTHER));
    }

    // A coordinate reference system from a definition text; null (with
    // *error set) when PROJ rejects it.
    PJ *createCrs(const QByteArray &definition, QString *error)
    {
        projMessage.clear();
        PJ *crs = proj_create(ctx, crsText(definition).constData());
        if (!crs) {
            *error = projError(proj_context_errno(ctx));
            return nullptr;
        }
        if (!proj_is_crs(crs)) {
            proj_destroy(crs);
            *error = QStringLiteral("not a coordinate reference system");
            return nullptr;
        }
        return crs;
    }

    // from -> to, with longitude first and degrees for geographic systems.
    PJ *createOperation(PJ *from, PJ *to, QString *error)
    {
        projMessage.clear();
        PJ *op = proj_create_crs_to_crs_from_pj(ctx, from, to, nullptr, nullptr);
        if (!op) {
            *error = projError(proj_context_errno(ctx));
            return nullptr;
        }
        PJ *normalised = proj_normalize_for_visualization(ctx, op);
        proj_destroy(op);
        if (!normalised)
            *error = projError(proj_context_errno(ctx));
        return normalised;
    }

    // One pair through op; on failure the pair holds what PROJ returned.
    bool transform(PJ *op, PJ_DIRECTION direction, double *x, double *y, QString *error)
    {
        projMessage.clear();
        proj_errno_reset(op);
        const PJ_COORD out = proj_trans(op, direction, proj_coord(*x, *y, 0, 0));
        *x = out.xy.x;
        *y = out.xy.y;
        const int code = proj_errno(op);
        if (code == 0 && std::isfinite(*x) && std::isfinite(*y))
            return true;
        *error = QString::fromUtf8(
            proj_context_errno_string(ctx, code ? code : PROJ_ERR_COORD_TRANSFM));
        proj_errno_reset(op);
        return false;
    }

    // Source -> target (PJ_FWD) or back (PJ_INV) through the cached operation.
    bool transform(PJ_DIRECTION direction, double *x, double *y, QString *error)
    {
        if (!forward)
            forward = createOperation(source, target, error);
        if (!forward)
            return false;
        return transform(forward, direction, x, y, error);
    }

    // from -> to through a temporary operation.
    bool transformOnce(PJ *from, PJ *to, double *x, double *y, QString *error)
    {
        PJ *op = createOperation(from, to, error);
        if (!op)
            return false;
        const bool ok = transform(op, PJ_FWD, x, y, error);
        proj_destroy(op);
        return ok;
    }

    PJ_CONTEXT *ctx;
    PJ *target = nullptr;
    PJ *source = nullptr;
    PJ *forward = nullptr; // source -> target
    QByteArray targetDef;
    QByteArray sourceDef;
    QString lastError;
    // Last error PROJ logged through this context.
    QString projMessage;
};

namespace {

void projLogCallback(void *data, int level, const char *message)
{
    // PROJ's messages are kept for the error texts instead of going to stderr.
    if (level == PJ_LOG_ERROR && message)
        static_cast<GeoUtilPrivate *>(data)->projMessage = QString::fromUtf8(message);
}

} // namespace

GeoUtil::GeoUtil() : d(new GeoUtilPrivate) {}

GeoUtil::~GeoUtil()
{
    delete d;
}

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

void GeoUtil::setProjectionStr(const char *definition)
{
    if (!definition || !*definition)
        return;
    delete d;
    d = new GeoUtilPrivate;
    if (std::strlen(definition) > size_t(kMaxDefinition)) {
        d->lastError = QLatin1String(kTooLong);
        qWarning("%s", kTooLong);
        return;
    }
    d->targetDef = definition;
    QString reason;
    d->target = d->createCrs(d->targetDef, &reason);
    if (!d->target) {
        d->lastError = initError(d->targetDef, reason);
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
    if (std::strlen(definition) > size_t(kMaxDefinition)) {
        d->lastError = QLatin1String(kTooLong);
        qWarning("%s", kTooLong);
        return;
    }
    d->sourceDef = definition;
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
    QString reason;
    d->source = d->createCrs(d->sourceDef, &reason);
    if (d->source)
        return true;
    d->lastError = initError(d->sourceDef, reason);
    qWarning("%s", qPrintable(d->lastError));
    return false;
}

void GeoUtil::initProjection(double lon, double lat)
{
    d->lastError.clear();
    double x0 = 0, y0 = 0;
    // The first pass finds where the base point lands when printed with four
    // decimals of a degree; the second moves exactly that point to (0, 0).
    for (int pass = 0; pass < 2; ++pass) {
        d->targetDef = tmercDefinition(lon, lat, x0, y0);
        d->dropTarget();
        QString reason;
        d->target = d->createCrs(d->targetDef, &reason);
        if (!d->target) {
            d->lastError = initError(d->targetDef, reason);
            d->targetDef.clear();
            qWarning("%s", qPrintable(d->lastError));
            return;
        }
        if (pass > 0)
            break;
        if (!d->source && !createSource())
            return;
        double x = lon, y = lat;
        QString error;
        bool ok;
        if (isGeographicCrs(d->ctx, d->source)) {
            ok = d->transform(PJ_FWD, &x, &y, &error);
        } else {
            // The base point is geographic: take it from the geographic
            // system the source is based on.
            PJ *geographic = proj_crs_get_geodetic_crs(d->ctx, d->source);
            ok = geographic && d->transformOnce(geographic, d->target, &x, &y, &error);
            if (!geographic)
                error = d->projError(proj_context_errno(d->ctx));
            proj_destroy(geographic);
        }
        if (!ok) {
            d->lastError = QStringLiteral("latlon -> gauss pj_transform error:%1").arg(error);
            return;
        }
        x0 = -x;
        y0 = -y;
    }
}

bool GeoUtil::latLonToGauss(double *x, double *y)
{
    d->lastError.clear();
    if (!d->source && !createSource())
        return false;
    if (!d->target && d->targetDef.isEmpty()) {
        // No plane yet: the first converted point becomes its base point.
        double lon = *x, lat = *y;
        if (!isGeographicCrs(d->ctx, d->source)) {
            PJ *geographic = proj_crs_get_geodetic_crs(d->ctx, d->source);
            QString error;
            const bool ok = geographic && d->transformOnce(d->source, geographic, &lon, &lat, &error);
            if (!geographic)
                error = d->projError(proj_context_errno(d->ctx));
            proj_destroy(geographic);
            if (!ok) {
                d->lastError = QStringLiteral("latlon -> gauss pj_transform error:%1").arg(error);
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
        d->lastError = QStringLiteral("latlon -> gauss pj_transform error:%1").arg(error);
        return false;
    }
    d->lastError.clear();
    return true;
}

bool GeoUtil::gaussToLatLon(double *x, double *y)
{
    d->lastError.clear();
    if (!d->target) {
        d->lastError = QLatin1String(kNotInit);
        return false;
    }
    if (!d->source && !createSource())
        return false;
    QString error;
    if (!d->transform(PJ_INV, x, y, &error)) {
        d->lastError = QStringLiteral("gauss -> latlon pj_transform error:%1").arg(error);
        return false;
    }
    return true;
}

// --- geo -> XY -----------------------------------------------------------

QPointF GeoUtil::geoToXY(const QPointF &p)
{
    double x = p.x(), y = p.y();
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
    if (r.isNull())
        return r;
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
    polyline->updateBound();
}

void GeoUtil::geoToXY(GeoShape *shape)
{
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
    return xyToGeo(geoToXY(p) + QPointF(dx, dy));
}

QLineF GeoUtil::geoParallel(const QLineF &line, double d, bool forward)
{
    if (std::fabs(d) <= 1e-12)
        return forward ? line : QLineF(line.p2(), line.p1());
    const QLineF xy = geoToXY(line);
    QLineF normal = xy.normalVector();
    normal.setLength(d);
    if (!forward)
        normal.setAngle(normal.angle() + 180);
    const QPointF shift = normal.p2() - normal.p1();
    return xyToGeo(QLineF(xy.p1() + shift, xy.p2() + shift));
}

} // namespace Kavrela
