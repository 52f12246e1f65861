// The network that the legacy editor works on: a legacy model network that
// keeps a graphics scene in step with its objects, one item per object on
// named layers. The scene is in the model's own geographic coordinates.
#pragma once

#include "kavrelg_export.h"

#include "legacy/model/kavrel.h"

#include <QList>
#include <QObjectList>
#include <QRectF>
#include <QString>

class GenericGraphicsItem;
class KavrelgPrivate;
class Layer;
class NetObject;
class QGraphicsItem;
class QGraphicsScene;
class QTimerEvent;

// No meta-object of its own: it reports itself as Kavrel.
class KAVRELG_EXPORT Kavrelg : public Kavrel
{
public:
    // The layers, bottom to top.
    static const QString layerGeometries;
    static const QString layerEdges;
    static const QString layerLanes;
    static const QString layerPtStops;
    static const QString layerMarking;
    static const QString layerNodes;
    static const QString layerConnections;
    static const QString layerCrosswalks;
    static const QString layerStoplines;
    static const QString layerSplits;
    static const QString layerRoutes;
    static const QString layerEmergencyDetectors;
    static const QString layerDetectors;
    static const QString layerDetectorGroups;
    static const QString layerCompostiteDetectors;
    static const QString layerMarkers;

    explicit Kavrelg(QGraphicsScene *scene);
    ~Kavrelg() override;

#include "scene/common/scenenetworkmembers.h"

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setWireframe(bool wireframe);

    // Union of the scene rectangles of the visible items.
    QRectF boundingRect();
    // Recomputes the whole network's geometry at once.
    void forceUpdateGeometry();

    // Installs the library's translation and those of the libraries it uses.
    static void loadTranslations(const QString &path);

    QObjectList children() const { return QObject::children(); }
    void setChanged(bool value) { Kavrel::setChanged(value); }

    void clear() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void afterObjectAdded(NetObject *obj) override;
    void afterLoad() override;
    void objectChanged(NetObject *obj) override;
    void onRemoveObject(NetObject *obj) override;

    // The item of obj, made on the named layer unless it has one.
    GenericGraphicsItem *createItem(NetObject *obj, const QString &layerName,
                                    GenericGraphicsItem *(*make)(NetObject *, QGraphicsItem *));
    // Deletes every item, one table entry at a time.
    void deleteItems();

    friend class Layer;
    friend class KavrelgPrivate;
    // A layer that goes takes its items along: the tables forget them.
    void layerDestroyed(Layer *layer);

    KavrelgPrivate *const p;
    Q_DISABLE_COPY(Kavrelg)
};
