// Boost.Geometry registrations of the kernel's types (library-internal).
//
// QPointF is a 2-D Cartesian point, QVector<QPointF> a line string and
// GeoShape a clockwise closed ring.
#pragma once

#include "geoshape.h"

#include <QPointF>
#include <QVector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/register/linestring.hpp>
#include <boost/geometry/geometries/register/point.hpp>
#include <boost/geometry/geometries/register/ring.hpp>

BOOST_GEOMETRY_REGISTER_POINT_2D_GET_SET(QPointF, double, boost::geometry::cs::cartesian, x, y,
                                         setX, setY)
BOOST_GEOMETRY_REGISTER_LINESTRING(QVector<QPointF>)
BOOST_GEOMETRY_REGISTER_RING(Kavrela::GeoShape)
