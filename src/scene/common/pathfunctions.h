// Model geometry (metres on the local plane) turned into painter geometry in
// scene coordinates.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>

KAV_EDITOR_BEGIN

// The zebra stripes of a crosswalk, all in plane metres: shape is the
// crosswalk's outline (side A from its point 0 to 1, the sides from point 0
// to 3 and from 1 to 2 along the walk) and axis the line the walk follows.
// Stripes 0.4 m wide every metre from 0.3 m, each a closed subpath; none for
// an outline of at most three points; a missing intersection ends them.
KAV_EDITOR_EXPORT QPainterPath crosswalkStripes(const QPolygonF &shape, const QLineF &axis);

#if KAV_EDITOR_LEGACY
// In place, with the one projection of the legacy model (xyToGeo).
KAV_EDITOR_EXPORT void xyPathToGeo(QPainterPath &path);
#else
// In place; nothing without projection service.
KAVRELGA_EXPORT void xyPathToGeo(QPainterPath &path, Kavrela::GeoUtil *geoUtil);
KAVRELGA_EXPORT void xyPolygonToGeo(QPolygonF &polygon, Kavrela::GeoUtil *geoUtil);

// Direction arrows along a line: one 2 m arrow every 4 m from the start,
// heads sized by the width of the lane they belong to. Empty without
// projection service.
KAVRELGA_EXPORT QPainterPath directionArrowsPath(const Kavrela::GeoPolyline &line, double width,
                                                 Kavrela::GeoUtil *geoUtil);
#endif

KAV_EDITOR_END
