#include "mimekavrel.h"

namespace Kavrelga {

MimeKavrel::MimeKavrel() = default;

MimeKavrel::~MimeKavrel() = default;

} // namespace Kavrelga
