#include "conflictmatrix.h"

#include "geometry/generation.h"
#include "model/common/conflictcomputation.h"

namespace Kavrela {

#include "model/common/conflictmatrix_impl_p.h"

} // namespace Kavrela
