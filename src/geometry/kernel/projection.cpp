// PROJ wrapper on PROJ's proj.h interface.
//
// Each instance owns its own PROJ context, so instances never share PROJ
// state.
#include "projection.h"

#include <cmath>

namespace KavKernel {

namespace {

// Converts points one at a time between a source coordinate system and a transverse Mercator plane
// laid around a base point. definePlane creates the target plane, and the source on first need,
// then measures the base point to place the origin. Later transforms run through one operation
// cached in forward, in the direction the caller passes. That operation is built from source and
// target, so replacing either must drop it first. Creation steps clear projMessage beforehand, so
// that text logged by PROJ during the step can explain its failure.
void projLogCallback(void *data, int level, const char *message)
{
    // PROJ's messages are kept for the error texts instead of going to stderr.
    if (level == PJ_LOG_ERROR && message)
        static_cast<Projection *>(data)->projMessage = QString::fromUtf8(message);
}

bool isGeographicCrs(PJ_CONTEXT *ctx, PJ *crs)
{
    switch (proj_get_type(crs)) {
    case PJ_TYPE_GEOGRAPHIC_CRS:
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        return true;
    // A bound system wraps another one together with a datum shift, as +towgs84 produces, so the
    // wrapped system decides. proj_get_source_crs hands over a new object that must be destroyed
    // here; proj_destroy accepts null.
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

} // namespace

QByteArray crsText(const QByteArray &definition)
{
    const QByteArray t = definition.trimmed();
    // Without +type=crs, proj_create reads a +proj string as a bare operation, which createCrs
    // would reject. Other forms, such as EPSG:4326, pass unchanged.
    if ((t.startsWith('+') || t.startsWith("proj=")) && !t.contains("type=crs"))
        return definition + " +type=crs";
    return definition;
}

QByteArray tmercDefinition(double lon, double lat, double x0, double y0, const char *suffix)
{
    QByteArray text = QString::asprintf("+proj=tmerc +lat_0=%.4f +lon_0=%.4f +k=1 +x_0=%.4f "
                                        "+y_0=%.4f +ellps=WGS84 +units=m +no_defs%s",
                                        lat, lon, x0, y0, suffix)
                          .toLatin1();
    // A decimal comma would make the text invalid for PROJ.
    text.replace(',', '.');
    // The suffix stands last, so it is the first part lost when the text exceeds the limit.
    return text.left(kMaxProjDefinition);
}

QString projInitError(const QByteArray &definition, const QString &reason)
{
    return QStringLiteral("pj_init_plus(%1) error:%2").arg(QString::fromUtf8(definition), reason);
}

QString projForwardError(const QString &reason)
{
    return QStringLiteral("latlon -> gauss pj_transform error:%1").arg(reason);
}

QString projInverseError(const QString &reason)
{
    return QStringLiteral("gauss -> latlon pj_transform error:%1").arg(reason);
}

Projection::Projection(const QByteArray &sourceDefinition)
    : ctx(proj_context_create()), sourceDef(sourceDefinition)
{
    // PROJ keeps this pointer for logging, so the object must stay at its address while ctx lives.
    proj_log_func(ctx, this, projLogCallback);
    // Definitions come from documents: they must never make PROJ fetch
    // grids or other resources from the network.
    proj_context_set_enable_network(ctx, 0);
}

Projection::~Projection()
{
    // The PROJ objects refer to ctx, so they go before it.
    dropForward();
    proj_destroy(source);
    proj_destroy(target);
    proj_context_destroy(ctx);
}

void Projection::dropForward()
{
    proj_destroy(forward);
    forward = nullptr;
}

void Projection::dropTarget()
{
    dropForward();
    proj_destroy(target);
    target = nullptr;
}

void Projection::dropSource()
{
    dropForward();
    proj_destroy(source);
    source = nullptr;
}

QString Projection::projError(int code)
{
    if (!projMessage.isEmpty()) {
        QString text = projMessage;
        const QString prefix = QStringLiteral("proj_create: ");
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
        return text;
    }
    // Code 0 carries no error text, hence the general fallback.
    return QString::fromUtf8(proj_context_errno_string(ctx, code ? code : PROJ_ERR_OTHER));
}

PJ *Projection::createCrs(const QByteArray &definition, QString *error)
{
    projMessage.clear();
    PJ *crs = proj_create(ctx, crsText(definition).constData());
    if (!crs) {
        *error = projError(proj_context_errno(ctx));
        return nullptr;
    }
    // proj_create also accepts operations and pipelines, which cannot serve as either end of a
    // transform.
    if (!proj_is_crs(crs)) {
        proj_destroy(crs);
        *error = QStringLiteral("not a coordinate reference system");
        return nullptr;
    }
    return crs;
}

PJ *Projection::createOperation(PJ *from, PJ *to, QString *error)
{
    projMessage.clear();
    PJ *op = proj_create_crs_to_crs_from_pj(ctx, from, to, nullptr, nullptr);
    if (!op) {
        *error = projError(proj_context_errno(ctx));
        return nullptr;
    }
    // Fixes the axis order to longitude, latitude or easting, northing, even where the system's
    // authority puts latitude first. The result is a separate object, so op is released either
    // way.
    PJ *normalised = proj_normalize_for_visualization(ctx, op);
    proj_destroy(op);
    if (!normalised)
        *error = projError(proj_context_errno(ctx));
    return normalised;
}

// Overwrites both coordinates even on failure; a caller that still needs the input must keep a
// copy.
bool Projection::transform(PJ *op, PJ_DIRECTION direction, double *x, double *y, QString *error)
{
    projMessage.clear();
    // The error code stays set on the operation, so one from an earlier point would make this one
    // look failed.
    proj_errno_reset(op);
    const PJ_COORD out = proj_trans(op, direction, proj_coord(*x, *y, 0, 0));
    *x = out.xy.x;
    *y = out.xy.y;
    const int code = proj_errno(op);
    if (code == 0 && std::isfinite(*x) && std::isfinite(*y))
        return true;
    *error = QString::fromUtf8(proj_context_errno_string(ctx, code ? code : PROJ_ERR_COORD_TRANSFM));
    proj_errno_reset(op);
    return false;
}

bool Projection::transform(PJ_DIRECTION direction, double *x, double *y, QString *error)
{
    // Needs source and target to be set. A failed creation leaves forward null, so the next call
    // tries again.
    if (!forward)
        forward = createOperation(source, target, error);
    if (!forward)
        return false;
    return transform(forward, direction, x, y, error);
}

bool Projection::transformOnce(PJ *from, PJ *to, double *x, double *y, QString *error)
{
    PJ *op = createOperation(from, to, error);
    if (!op)
        return false;
    const bool ok = transform(op, PJ_FWD, x, y, error);
    proj_destroy(op);
    return ok;
}

bool Projection::isGeographic(PJ *crs)
{
    return isGeographicCrs(ctx, crs);
}

// Overwrites source without releasing it, so it must be null on entry.
bool Projection::createSource(QString *error)
{
    QString reason;
    source = createCrs(sourceDef, &reason);
    if (source)
        return true;
    *error = projInitError(sourceDef, reason);
    return false;
}

Projection::PlaneResult Projection::definePlane(double lon, double lat, const char *suffix,
                                                QString *error)
{
    double x0 = 0, y0 = 0;
    // The first pass uses a zero false origin to measure where the base point lands; the second
    // rebuilds the plane with that offset negated. The offset is rarely zero because the
    // definition rounds degrees to four decimals: at the equator, longitude 10.00004 gives
    // lon_0=10.0000 and x of about 4.45 m, so x_0 becomes -4.45 and the base point maps to about
    // 0.
    for (int pass = 0; pass < 2; ++pass) {
        targetDef = tmercDefinition(lon, lat, x0, y0, suffix);
        dropTarget();
        QString reason;
        target = createCrs(targetDef, &reason);
        if (!target) {
            *error = projInitError(targetDef, reason);
            targetDef.clear();
            return PlaneRejected;
        }
        if (pass > 0)
            break;
        if (!source && !createSource(error))
            return SourceFailed;
        double x = lon, y = lat;
        QString failure;
        bool ok;
        if (isGeographic(source)) {
            ok = transform(PJ_FWD, &x, &y, &failure);
        } else {
            // The base point is geographic: take it from the geographic
            // system the source is based on.
            PJ *geographic = proj_crs_get_geodetic_crs(ctx, source);
            // A one-off operation leaves forward free for the source-to-target pair.
            ok = geographic && transformOnce(geographic, target, &x, &y, &failure);
            if (!geographic)
                failure = projError(proj_context_errno(ctx));
            proj_destroy(geographic);
        }
        if (!ok) {
            *error = projForwardError(failure);
            return BaseFailed;
        }
        x0 = -x;
        y0 = -y;
    }
    return PlaneDefined;
}

} // namespace KavKernel
