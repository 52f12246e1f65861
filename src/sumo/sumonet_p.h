// State of a SUMONet. Private to the library.
#pragma once

#include <QString>

namespace Kavrela {

class Network;

class SUMONetPrivate
{
public:
    explicit SUMONetPrivate(Network *network);

    QString errorString;
};

} // namespace Kavrela
