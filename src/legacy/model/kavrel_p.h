// State of a legacy network. Private to the library.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

class Kavrel;
class NetObject;

class KavrelPrivate
{
public:
    explicit KavrelPrivate(Kavrel *network) : q(network) {}

    Kavrel *q;
    QString errorString;
    bool breakRequested = false;
    int version = 0;
    int nextNewId = -1;
    bool removeEmptyEdges = true;
    bool trackRemovedObjects = true;
    bool loading = false;
    bool changed = false;
    bool updating = false;
    QMap<int, NetObject *> registry;
    QList<int> removedIds;
};
