// SUMO model of one network, shared by reference count for one export.
#pragma once

#include "kavrela_export.h"

#include <QCoreApplication>
#include <QString>

namespace Kavrela {

class Network;
class SUMONetPrivate;

// Created only by Network::toSUMO().
class KAVRELA_EXPORT SUMONet
{
    Q_DECLARE_TR_FUNCTIONS(SUMONet)

public:
    ~SUMONet();

    // The error text of the model; empty while no operation of it failed.
    QString errorString() const;

private:
    friend class Network;

    explicit SUMONet(Network *network);
    Q_DISABLE_COPY(SUMONet)

    SUMONetPrivate *d;
};

} // namespace Kavrela
