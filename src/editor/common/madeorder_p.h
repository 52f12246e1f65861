// The order objects were made in, told by their ids: a document's objects
// (ids from zero up) by id, then those made since it was read (ids counting
// down from -1) from the first to the last. Lists of many objects are gone
// through in this order: it does not depend on where a table of the scene
// put them, and objects made one after the other (by a load or a paste) are
// visited where they lie in memory, not at random over a heap that may hold
// a city.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

KAV_EDITOR_BEGIN

inline bool madeBefore(int id, int other)
{
    if ((id < 0) != (other < 0))
        return other < 0;
    return id < 0 ? id > other : id < other;
}

template <typename Object>
bool madeBefore(const Object *a, const Object *b)
{
    return madeBefore(a->id(), b->id());
}

KAV_EDITOR_END
