// Boost.Geometry registrations of the library's types (library-internal):
// the kernel's, and GeoShape as a clockwise closed ring.
#pragma once

#include "geoshape.h"
#include "kernel/boostgeometry.h"

BOOST_GEOMETRY_REGISTER_RING(Kavrela::GeoShape)
