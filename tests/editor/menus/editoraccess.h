// Reaches the private part of an editor in the tests of this area.
#pragma once

#include "netedit.h"
#include "netedit_p.h"

struct NetEditTestAccess
{
    static Kavrelga::NetEditPrivate *d(Kavrelga::NetEdit *e) { return e->d; }
};
