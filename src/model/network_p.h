// State of a Network. Private to the library.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace Kavrela {

class GeoUtil;
class NetObject;
class Network;

class NetworkPrivate
{
public:
    explicit NetworkPrivate(Network *network);
    ~NetworkPrivate();

    // The projection service (networkgeo.cpp).
    static GeoUtil *createGeoUtil();
    static void destroyGeoUtil(GeoUtil *util);
    void clearGeoUtil();

    // Takes every occurrence of id out of the removed-id list of tag.
    void forgetRemovedId(const QString &tag, int id);

    Network *q_ptr;
    QString errorString;
    // Document version of the last load, (major << 16) | minor.
    int version = 0;
    // A joining load reads a document of another projection.
    bool sourceProjectionDiffers = false;
    // Next id for an object without one; below every registered id.
    int newItemId = -1;
    bool removeEmptyEdges = true;
    bool trackRemovedObjects = true;
    bool loading = false;
    bool changed = false;
    bool warnDuplicateIds = true;
    bool allowSaveIncompleteData = false;
    bool breakRequested = false;
    GeoUtil *geoUtil;
    QMap<int, NetObject *> registry;
    // jsonTag() -> ids of destroyed objects in order of destruction; a list
    // exists only while it is not empty.
    QMap<QString, QList<int>> removedIds;
};

} // namespace Kavrela
