// Library-internal access to the process-wide projection.
#pragma once

#include "generation.h"

#include <QByteArray>
#include <QPointF>
#include <QVector>
#include <QtGlobal>

// Replaces the definition of the geographic source system and drops the
// plane; an empty text restores "+proj=latlong +ellps=WGS84". For tests of
// the failure paths.
KAVREL_EXPORT void setProjectionSourceDefinition(const char *definition);
// With off, every conversion goes through PROJ's operation between the
// geographic system and the plane, never straight to the plane's projection
// (on by default). For tests comparing the two.
KAVREL_EXPORT void setDirectPlaneConversions(bool on);
// Whether conversions of the current plane go straight to its projection.
KAVREL_EXPORT bool directPlaneConversions();
// Points handed to PROJ for conversion since the process started (both
// directions, failures included). For measurements.
KAVREL_EXPORT quint64 projectionCallCount();
// Changes whenever the plane (or the source system) is defined or dropped:
// conversions made under another generation may give other values.
KAVREL_EXPORT quint64 projectionGeneration();
// The points converted to the plane first to last into out (as geoToXY does
// each); false when a conversion failed or the plane was defined or changed
// meanwhile, so that the result is not to be kept.
bool pointsToPlane(const QVector<QPointF> &points, QVector<QPointF> *out);

// Keeps the plane of the process-wide projection and puts it back when it
// goes. A network read for the work of an operation on another (a copy to
// try a document on, a file to join) clears and defines the plane; the other
// network's geometry is in the plane it had.
class ProjectionPlaneKeeper
{
public:
    ProjectionPlaneKeeper();
    ~ProjectionPlaneKeeper();
    ProjectionPlaneKeeper(const ProjectionPlaneKeeper &) = delete;
    ProjectionPlaneKeeper &operator=(const ProjectionPlaneKeeper &) = delete;

private:
    QByteArray m_definition;
    quint64 m_generation;
    quint64 m_sourceChanges;
};
