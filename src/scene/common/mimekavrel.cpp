/*
 * Defaulted constructor and destructor, defined out of line; the map starts empty.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "mimekavrel.h"

KAV_EDITOR_BEGIN

MimeKavrel::MimeKavrel() = default;

MimeKavrel::~MimeKavrel() = default;

KAV_EDITOR_END
