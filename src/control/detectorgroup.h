// The detectors of one edge at one place, side by side over its lanes.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"
#include "road/lane.h"

#include <QFlags>
#include <QList>
#include <QVariant>

namespace Kavrela {

class CompositeDetector;
class Detector;
class DetectorGroupPrivate;
class Edge;

// The group is a Qt child of its edge and is written inside the edge's
// element after the lanes. It owns neither its detectors (children of their
// lanes) nor the composite detectors that start or end at it; each member
// holds the group in its link list, and so does each such composite
// detector. The members are kept in the order of their lanes on the edge.
// Destroying the group deletes its composite detectors.
class KAVRELA_EXPORT DetectorGroup : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(
        Kavrela::Lane::VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1, // the position
        dfAll = 1
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit DetectorGroup(Edge *parent = nullptr);
    ~DetectorGroup() override;

    static const QString &tag();

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    // The middle of the members.
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Edge *edge() const;
    QList<Detector *> detectors() const;
    bool isEmpty() const;
    void addDetector(Detector *detector);
    void removeDetector(Detector *detector);
    QList<CompositeDetector *> compositeDetectors() const;

    Lane::VehicleClasses allowed() const;
    void setAllowed(Lane::VehicleClasses classes);

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void allowedChanged(QVariant allowed);

private:
    friend class Network;

    // Appends a member and puts the members into lane order again.
    void insertMember(Detector *detector);
    // Puts the members into the order of their lanes again, as reading the
    // group in its present order would; for the end of a load, whose later
    // elements may have moved the lanes.
    void sortMembers();

    DetectorGroupPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::DetectorGroup::ChangesFlags)
