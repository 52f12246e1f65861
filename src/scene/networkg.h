// The network that the editor works on: a model network that keeps a
// graphics scene in step with its objects, one item per object on named
// layers.
#pragma once

#include "editorgeneration.h"

#include "model/network.h"

#include <QList>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QGraphicsScene;
class QTimerEvent;

namespace Kavrelga {

class GenericGraphicsItem;
class Layer;
class NetObjectFactory;
class NetworkgPrivate;

// No meta-object of its own: it reports itself as Kavrela::Network.
class KAVRELGA_EXPORT Networkg : public Kavrela::Network
{
public:
    static const QString layerGeometries;
    static const QString layerEdgeGroups;
    static const QString layerEdges;
    static const QString layerLanes;
    static const QString layerPtStops;
    static const QString layerMarking;
    static const QString layerNodes;
    static const QString layerConnections;
    static const QString layerCrosswalks;
    static const QString layerStoplines;
    static const QString layerRoutes;
    static const QString layerEmergencyDetectors;
    static const QString layerDetectors;
    static const QString layerDetectorGroups;
    static const QString layerCompostiteDetectors;
    static const QString layerTaz;
    static const QString layerMarkers;
    static const QString layerSelection;

    explicit Networkg(QGraphicsScene *scene);
    ~Networkg() override;

#include "scenenetworkmembers.h"
    // The layer an item is drawn on. Items of the larger layers sit in
    // groups below their layer, so their parent item is not the layer.
    static Layer *layerOf(const QGraphicsItem *item);

    void registerNetObject(NetObjectFactory *factory);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setWireframe(bool wireframe);

    // Union of the scene rectangles of the visible items.
    QRectF boundingRect();
    // Rebuilds every item, reporting progress through loadProgress.
    void updateGeometry();

    // Installs the library's translation and those of the libraries it uses.
    static void loadTranslations(const QString &path);

    QObjectList children() const { return QObject::children(); }
    void setChanged(bool value) { Kavrela::Network::setChanged(value); }

    void clear() override;
    void breakLoad() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void afterObjectAdded(Kavrela::NetObject *obj) override;
    void afterLoad() override;
    void objectChanged(Kavrela::NetObject *obj, int flags) override;
    void onRemoveObject(Kavrela::NetObject *obj) override;

    friend class Layer;
    friend class NetworkgPrivate;
    void layerDestroyed(Layer *layer);

    NetworkgPrivate *const p;
    Q_DISABLE_COPY(Networkg)
};

} // namespace Kavrelga
