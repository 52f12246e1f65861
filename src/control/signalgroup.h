// One signal of a junction controller: the lane connections and crosswalks
// it releases together.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QList>
#include <QVariant>

namespace Kavrela {

class Connection;
class CrossWalk;
class Granule;
class SignalGroupPrivate;

// The group is a Qt child of its granule and is written inside the granule's
// element. It owns none of its members: each member holds the group in its
// own link list, so a connection may be released by several groups, while a
// crosswalk belongs to one group at most. Changes set the dirty bit only;
// the group reports no change through changed() apart from its reading with
// full data.
class KAVRELA_EXPORT SignalGroup : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int tlId READ tlId WRITE setTlId NOTIFY tlIdChanged)
    Q_PROPERTY(double midVehicleLength READ midVehicleLength WRITE setMidVehicleLength)
    Q_PROPERTY(double maxDeceleration READ maxDeceleration WRITE setMaxDeceleration)
    Q_PROPERTY(QVariantList items READ items)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfContent = 1, // content or values changed since the granule was read
        dfAll = 1
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit SignalGroup(QObject *parent = nullptr);
    SignalGroup(QList<Connection *> &connections, QList<CrossWalk *> &crosswalks,
                QObject *parent = nullptr);
    ~SignalGroup() override;

    static const QString &tag();

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QSet<NetObject *> neededToplevelObjects() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    void addConnection(Connection *connection);
    // Takes the crosswalk out of any other group first.
    void addCrossWalk(CrossWalk *crosswalk);
    void removeConnection(Connection *connection);
    void removeCrossWalk(CrossWalk *crosswalk);
    void clearContent();
    const QList<Connection *> &connections() const;
    const QList<CrossWalk *> &crossWalks() const;
    Connection *connection(int i) const;
    CrossWalk *crossWalk(int i) const;
    int connectionCount() const;
    int crossWalkCount() const;
    // Printable names of the connections, then of the crosswalks.
    QVariantList items() const;
    QList<int> itemsId() const;

    int tlId() const;
    void setTlId(int tlId);
    double midVehicleLength() const;
    void setMidVehicleLength(double length);
    double maxDeceleration() const;
    void setMaxDeceleration(double deceleration);

    // The granule of the first connection, else the granule at the junction
    // of the first crosswalk, else the parent granule.
    Granule *granule();

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void objectNameChanged(QString name);
    void tlIdChanged(int tlId);

private:
    Granule *memberGranule() const;
    void readConnections(QXmlStreamReader &reader, Network *network, const QString &text);
    void readCrossWalks(QXmlStreamReader &reader, Network *network, const QString &text);

    SignalGroupPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::SignalGroup::ChangesFlags)
