// Boost.Geometry registrations of the kernel's types (kernel-internal).
//
// QPointF is a 2-D Cartesian point, QVector<QPointF> a line string and
// KavKernel::Ring a clockwise closed ring.
#pragma once

#include <QPointF>
#include <QVector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/register/linestring.hpp>
#include <boost/geometry/geometries/register/point.hpp>
#include <boost/geometry/geometries/register/ring.hpp>

namespace KavKernel {

struct Ring : QVector<QPointF>
{
    Ring() = default;
    Ring(const QVector<QPointF> &points) : QVector<QPointF>(points) {}
};

} // namespace KavKernel

BOOST_GEOMETRY_REGISTER_POINT_2D_GET_SET(QPointF, double, boost::geometry::cs::cartesian, x, y,
                                         setX, setY)
BOOST_GEOMETRY_REGISTER_LINESTRING(QVector<QPointF>)
BOOST_GEOMETRY_REGISTER_RING(KavKernel::Ring)
