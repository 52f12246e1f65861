// Ring algorithms of the polygon type (library-internal): the kernel's.
#pragma once

#include "kernel/ringalgo.h"

namespace Kavrela {

using KavKernel::ringAppendEllipse;
using KavKernel::ringContainsPoint;
using KavKernel::ringCorrectClockwiseClosed;
using KavKernel::ringPointOn;

} // namespace Kavrela
