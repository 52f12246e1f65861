/*
 * Passes the host's document type check to the current model's scan.
 */
#include "documenttypecheck.h"

#include "model/xmlreaders.h"

namespace EditorHost {

QString documentTypeError(QIODevice *device)
{
    return Kavrela::documentTypeError(device);
}

} // namespace EditorHost
