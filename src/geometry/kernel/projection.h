// PROJ wrapper of the projection services (kernel-internal): one PROJ
// context per instance with network access off, coordinate systems from
// definition texts, one point forward or inverse, PROJ's error texts, and the
// two-pass transverse Mercator plane around a base point.
//
// Geographic coordinates cross the PROJ boundary in degrees, longitude first
// (every operation is normalised for visualisation).
#pragma once

#include <QByteArray>
#include <QString>

#include <proj.h>

namespace KavKernel {

// Longest definition text a projection service keeps.
constexpr int kMaxProjDefinition = 511;

// A PROJ string without "+type=crs" names an operation rather than a
// coordinate system; such definitions are read as coordinate systems.
QByteArray crsText(const QByteArray &definition);
// "+proj=tmerc +lat_0=... +lon_0=... +k=1 +x_0=... +y_0=... +ellps=WGS84
// +units=m +no_defs" with "%.4f" numbers, then suffix; a decimal comma is
// made a point; at most kMaxProjDefinition characters.
QByteArray tmercDefinition(double lon, double lat, double x0, double y0, const char *suffix);
// "pj_init_plus(<definition>) error:<reason>"
QString projInitError(const QByteArray &definition, const QString &reason);
// "latlon -> gauss pj_transform error:<reason>"
QString projForwardError(const QString &reason);
// "gauss -> latlon pj_transform error:<reason>"
QString projInverseError(const QString &reason);

class Projection
{
public:
    explicit Projection(const QByteArray &sourceDefinition);
    ~Projection();
    Projection(const Projection &) = delete;
    Projection &operator=(const Projection &) = delete;

    void dropForward();
    void dropTarget();
    void dropSource();

    // PROJ's description of the last failure of this context.
    QString projError(int code);
    // A coordinate reference system from a definition text; null (with
    // *error set) when PROJ rejects it.
    PJ *createCrs(const QByteArray &definition, QString *error);
    // from -> to, with longitude first and degrees for geographic systems.
    PJ *createOperation(PJ *from, PJ *to, QString *error);
    // One pair through op; on failure the pair holds what PROJ returned.
    bool transform(PJ *op, PJ_DIRECTION direction, double *x, double *y, QString *error);
    // Source -> target (PJ_FWD) or back (PJ_INV) through the cached operation.
    bool transform(PJ_DIRECTION direction, double *x, double *y, QString *error);
    // from -> to through a temporary operation.
    bool transformOnce(PJ *from, PJ *to, double *x, double *y, QString *error);
    bool isGeographic(PJ *crs);

    // Creates the source system from its definition; on failure *error holds
    // projInitError of it.
    bool createSource(QString *error);

    enum PlaneResult {
        PlaneDefined,
        // PROJ rejected the plane's definition: no plane, empty definition.
        PlaneRejected,
        // The source system could not be created.
        SourceFailed,
        // The base point could not be transformed: the first pass's plane stays.
        BaseFailed
    };
    // Defines the target plane so that the geographic point (lon, lat) lands
    // on (0, 0): the first pass finds where the base point lands when printed
    // with four decimals of a degree, the second moves exactly that point to
    // (0, 0). suffix is appended to the definition text.
    PlaneResult definePlane(double lon, double lat, const char *suffix, QString *error);

    PJ_CONTEXT *ctx;
    PJ *target = nullptr;
    PJ *source = nullptr;
    PJ *forward = nullptr; // source -> target
    QByteArray targetDef;
    QByteArray sourceDef;
    // Last error PROJ logged through this context.
    QString projMessage;
};

} // namespace KavKernel
