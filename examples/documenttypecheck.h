// The look for a document type declaration before a host window looks at a
// document's root. It lives in a file of its own: the scan is the current
// model's, whose headers cannot stand beside the legacy model's in one file.
#pragma once

#include <QString>

class QIODevice;

namespace EditorHost {

// The current reader's refusal of a document type declaration (or of a
// declaration it cannot scan) in what device has still to give; empty when
// there is none.
QString documentTypeError(QIODevice *device);

} // namespace EditorHost
