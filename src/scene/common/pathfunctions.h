// Model geometry (metres on the local plane) turned into painter geometry in
// scene coordinates.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>

class QBrush;
class QPainter;
class QPen;

KAV_EDITOR_BEGIN

// QPainter's drawPath(), fillPath() and strokePath() for a path that an item
// keeps. The raster engine hangs its vector form of a drawn path on the
// path's shared data, some 3 KB however short the path, until that data
// changes or goes: a path kept as a member and drawn as it is keeps the form
// as long as the item lives. These draw a copy of the path's data, whose
// form goes with the copy; what is drawn is the same.
KAV_EDITOR_EXPORT void drawKeptPath(QPainter *painter, const QPainterPath &path);
KAV_EDITOR_EXPORT void fillKeptPath(QPainter *painter, const QPainterPath &path,
                                    const QBrush &brush);
KAV_EDITOR_EXPORT void strokeKeptPath(QPainter *painter, const QPainterPath &path,
                                      const QPen &pen);

// A path of the polygon (a move to its first point, lines to the others)
// that holds the room of its points and no more: a path begun empty takes
// room for 16 elements, three times what a lane's outline needs.
KAV_EDITOR_EXPORT QPainterPath polygonPath(const QPolygonF &polygon);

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
