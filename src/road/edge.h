// A one-way road section from a start node to an end node with its ordered
// lanes.
#pragma once

#include "connection.h"
#include "kavrela_export.h"
#include "lane.h"
#include "model/netobject.h"

#include "geometry/geopolyline.h"

#include <QFlags>
#include <QList>
#include <QVariant>

namespace Kavrela {

class EdgeGroup;
class EdgePrivate;
class Granule;
class Node;
union TurnPercentage;

// Lane order: index 0 is the rightmost lane in the direction of travel. The
// lanes are QObject children of the edge. The skeleton (centre line), its
// length, the width of the lane block, the full centre lines of the lanes and
// the carriageway skeleton are derived lazily from the nodes.
class KAVRELA_EXPORT Edge : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int lanesCount READ lanesCount WRITE setLanesCount NOTIFY lanesCountChanged)
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
    Q_PROPERTY(double lanesOffset READ lanesOffset WRITE setLanesOffset NOTIFY lanesOffsetChanged)
    Q_PROPERTY(bool autoSkeleton READ autoSkeleton WRITE setAutoSkeleton NOTIFY autoSkeletonChanged)
    Q_PROPERTY(bool allowSkeletonEndpointsOffset READ allowSkeletonEndpointsOffset WRITE
                   setAllowSkeletonEndpointsOffset)
    Q_PROPERTY(int slope READ slope WRITE setSlope NOTIFY slopeChanged)
    Q_PROPERTY(QObject *group READ groupObject)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1, // skeleton, length and lane skeletons
        dfLanes = 2,       // width and lane skeletons
        dfNodes = 4,       // the nodes must be told; passed on at once, never kept
        dfCarriageWay = 8, // the carriageway skeleton
        dfAll = 15
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    // One movement from an edge onto a following edge at a junction: its
    // turn class, a drawing path, the lane connections that realise it and
    // the share of the incoming flow that takes it. A plain value; it owns
    // neither the edges nor the lane connections.
    class KAVRELA_EXPORT Connection
    {
    public:
        Connection(Edge *from, Edge *to);
        Connection(const Connection &other) = default;
        Connection(Connection &&other) = default;
        Connection &operator=(const Connection &other) = default;
        Connection &operator=(Connection &&other) = default;
        ~Connection() = default;

        Kavrela::Connection::Direction type() const { return m_type; }
        Kavrela::Connection::Direction setType(Kavrela::Connection::Direction type);
        const GeoPolyline &skeleton() const { return m_skeleton; }
        Edge *from() const { return m_from; }
        Edge *to() const { return m_to; }
        const QList<Kavrela::Connection *> &connections() const { return m_connections; }
        int flowPercent() const { return m_flowPercent; }

        // Shares the percentages of tp out over the records by their turn
        // class: the share of a class no record has goes to the others.
        static void makeFlow(QList<Connection *> &list, const TurnPercentage &tp);

    private:
        Kavrela::Connection::Direction m_type = Kavrela::Connection::turnaround;
        GeoPolyline m_skeleton;
        Edge *m_from = nullptr;
        Edge *m_to = nullptr;
        QList<Kavrela::Connection *> m_connections;
        int m_flowPercent = 0;
    };

    explicit Edge(QObject *parent = nullptr);
    ~Edge() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkObject(NetObject *obj) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    // Adds what neededToplevelObjects() returns to needed, without a set of
    // its own: the lanes and connections of an edge ask for it each time
    // one of them changes or goes.
    void addNeededToplevelObjects(QSet<NetObject *> &needed) const;
    const GeoPolyline &skeleton() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Node *start() const;
    Node *end() const;
    void setStart(Node *node);
    void setEnd(Node *node);

    const QList<Lane *> &lanes() const;
    int lanesCount() const;
    Lane *lane(int i) const;
    Lane *lane(const QString &name) const;
    int laneIndex(Lane *lane) const;
    void insertLane(int i, Lane *lane);
    void removeLane(Lane *lane);
    // The most lanes an edge has: a larger count is refused by
    // setLanesCount, the document reader and the property editor.
    static constexpr int maxLanesCount = 50;
    void setLanesCount(int count);
    // The full centre line of a lane of this edge.
    GeoPolyline laneSkeleton(Lane *lane);
    void setLaneSkeleton(Lane *lane, const GeoPolyline &skeleton);
    // The line along which routes of the classes are drawn over this edge.
    GeoPolyline routeSkeleton(Lane::VehicleClasses classes);

    double length();
    double width();
    const GeoPolyline &carriagewaySkeleton();
    bool setSkeleton(const GeoPolyline &skeleton);
    bool autoSkeleton() const;
    void setAutoSkeleton(bool on);
    bool allowSkeletonEndpointsOffset() const;
    void setAllowSkeletonEndpointsOffset(bool allow);
    double lanesOffset() const;
    void setLanesOffset(double offset);
    int slope() const;
    void setSlope(int slope);
    void translate(const QPointF &d);

    EdgeGroup *group() const;
    QObject *groupObject() const;
    QList<Edge *> opposite() const;
    QList<Granule *> granules() const;
    // A new record for every edge that a lane connection at the end of this
    // edge leads onto; the caller deletes them.
    QList<Connection *> connections();
    // Routing cost towards next for the vehicle classes (any class when
    // empty): the length of this edge when a lane connection leads onto
    // next, else +infinity.
    double weight(Edge *next, Lane::VehicleClasses classes);

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void lanesCountChanged(QVariant count);
    void lengthChanged(QVariant len);
    void autoSkeletonChanged(QVariant a);
    void lanesOffsetChanged(QVariant offs);
    void slopeChanged(QVariant s);

private:
    void setEndNode(Node *node, bool atStart);
    // Brings the derived geometry up to date; the carriageway only when
    // asked, so that lanes that ask for their full centre line while they
    // update themselves are not read half-done.
    void updateGeometry(bool carriageway);
    void updateSkeleton();
    void updateLaneSkeletons();
    void updateCarriageway();

    EdgePrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Edge::ChangesFlags)
