// One lane of an edge, with its stop and start lines and its vehicle classes.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QStringList>
#include <QVariant>

namespace Kavrela {

class CrossWalk;
class Edge;
class LanePrivate;
class Node;
class Stopline;

// The lane is a QObject child of its edge and owns its two lines. Its full
// centre line comes from the edge; the lane trims it between its start and
// stop lines (skeleton) and outlines that stretch with its width (shape).
class KAVRELA_EXPORT Lane : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(double length READ length)
    Q_PROPERTY(double fullLength READ fullLength)
    Q_PROPERTY(bool giveWay READ giveWay WRITE setGiveWay NOTIFY giveWayChanged)
    Q_PROPERTY(
        Kavrela::Lane::VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)
    Q_PROPERTY(Kavrela::Lane::VehicleClasses disallowed READ disallowed WRITE setDisallowed NOTIFY
                   disallowedChanged)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed NOTIFY maxSpeedChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum VehicleClass {
        vcIgnoring = 0x0,
        vcPrivate = 0x1,
        vcEmergency = 0x2,
        vcPassenger = 0x20,
        vcBus = 0x100,
        vcTruck = 0x800,
        vcTram = 0x2000,
        vcMotorcycle = 0x20000,
        vcBicycle = 0x80000,
        vcPedestrian = 0x100000,
        vcTrolleybus = 0x800000,
        vcAll = 0x9A2923
    };
    Q_ENUM(VehicleClass)
    Q_DECLARE_FLAGS(VehicleClasses, VehicleClass)
    Q_FLAG(VehicleClasses)

    // Allowed classes of a new lane: every class but trams and pedestrians.
    static constexpr int defaultAllowed = 0x8A0923;

    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1, // skeleton, lengths and shape
        dfVehClass = 2,    // the allowed classes changed; passed on, never kept
        dfAll = 3
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit Lane(Edge *edge);
    ~Lane() override;

    static const QString &tag();

    // Key names of the set joined by blanks: "vcAll" for every class,
    // "vcIgnoring" for none.
    static QString VehicleClasses2String(VehicleClasses classes);
    // The classes named in a text of blank-separated key names. A name that
    // is no class is left out with a warning.
    static VehicleClasses String2VehicleClasses(const QString &text);
    // The key names of the single classes.
    static QStringList VehicleClassesStringList();

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QList<NetObject *> linkedObjects() const override;
    QSet<NetObject *> neededToplevelObjects() override;
    // Adds what neededToplevelObjects() returns to needed, without a set of
    // its own.
    void addNeededToplevelObjects(QSet<NetObject *> &needed) const;
    const GeoPolyline &skeleton() override;
    const GeoShape &shape() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Edge *edge() const;
    Node *startNode() const;
    Node *endNode() const;
    Stopline *stopline() const;
    Stopline *startline() const;
    // Whether the line takes part in a junction: the edge ends (starts) at a
    // node that is no dead end, and node is null or that node.
    bool hasStopline(Node *node) const;
    bool hasStartline(Node *node) const;
    // The neighbour lane with the next higher (lower) index; with any false
    // only when it allows every class this lane allows.
    Lane *left(bool any) const;
    Lane *right(bool any) const;
    bool isRightFrom(Lane *other) const;
    QList<CrossWalk *> crosswalks() const;
    int crosswalkCount() const;
    CrossWalk *crosswalk(int i) const;

    double width() const;
    void setWidth(double width);
    double maxSpeed() const;
    void setMaxSpeed(double speed);
    bool giveWay() const;
    void setGiveWay(bool giveWay);
    VehicleClasses allowed() const;
    void setAllowed(VehicleClasses classes);
    VehicleClasses disallowed() const;
    void setDisallowed(VehicleClasses classes);

    double length();
    double fullLength();
    GeoPolyline fullSkeleton() const;

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void forwardChanged(QVariant f);
    void widthChanged(QVariant w);
    void offsetChanged(QVariant o);
    void autoSkeletonChanged(QVariant a);
    void giveWayChanged(QVariant g);
    void allowedChanged(QVariant a);
    void disallowedChanged(QVariant d);
    void maxSpeedChanged(double v);

private:
    friend class Edge;

    // The edge whose lane list holds the lane: its own edge unless
    // Edge::insertLane moved it to another one.
    Edge *listEdge() const;
    void setListEdge(Edge *edge);
    // The edge reader tells its lanes its id once it has read it.
    void edgeIdKnown();
    void updateGeometry();
    void deleteLineConnections(Stopline *line);

    LanePrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Lane::VehicleClasses)
Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Lane::ChangesFlags)
