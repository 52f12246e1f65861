// A pedestrian crosswalk at a junction.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QLineF>
#include <QVariant>

namespace Kavrela {

class CrossWalkPrivate;
class Lane;
class Node;
class SignalGroup;
class WalkingArea;

// The crosswalk spans the road from the outer border of lane 1 to the outer
// border of lane 2, offset1 and offset2 metres from the junction along each
// lane. From that it derives its centre line (skeleton, from lane 1's side to
// lane 2's side), its four-corner outline, the two side lines on the lanes'
// borders where pedestrians wait, and its length. The crosswalk is linked to
// both lanes; signal groups and walking areas link themselves to it.
class KAVRELA_EXPORT CrossWalk : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString lane1name READ lane1name)
    Q_PROPERTY(double offset1 READ offset1 WRITE setOffset1 NOTIFY offset1Changed)
    Q_PROPERTY(QString lane2name READ lane2name)
    Q_PROPERTY(double offset2 READ offset2 WRITE setOffset2 NOTIFY offset2Changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QString signalGroupName READ signalGroupName NOTIFY signalGroupNameChanged)
    Q_PROPERTY(int signalGroupTlId READ signalGroupTlId NOTIFY signalGroupTlIdChanged)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed)
    Q_PROPERTY(int button1 READ button1 WRITE setButton1)
    Q_PROPERTY(int button2 READ button2 WRITE setButton2)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfAll = 1 };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit CrossWalk(QObject *parent = nullptr);
    ~CrossWalk() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkObject(NetObject *obj) override;
    void unlinkObject(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoPolyline &skeleton() override;
    const GeoShape &shape() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Node *junction() const;
    void setJunction(Node *node);
    Lane *lane1() const;
    Lane *lane2() const;
    void setLane1(Lane *lane);
    void setLane2(Lane *lane);
    QString lane1name() const;
    QString lane2name() const;
    double offset1() const;
    double offset2() const;
    void setOffset1(double offset);
    void setOffset2(double offset);
    double width();
    void setWidth(double width);
    // Walking speed of pedestrians, metres per second.
    double maxSpeed() const;
    void setMaxSpeed(double speed);
    // Push-button numbers at the two ends; -1 for none.
    int button1() const;
    int button2() const;
    void setButton1(int button);
    void setButton2(int button);

    double length();
    // The side lines: on lane 1's border and on lane 2's border.
    QLineF line1();
    QLineF line2();

    SignalGroup *signalGroup() const;
    QString signalGroupName() const;
    int signalGroupTlId() const;
    QList<WalkingArea *> walkingAreas() const;

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void offset1Changed(QVariant offset);
    void offset2Changed(QVariant offset);
    void widthChanged(QVariant width);
    void signalGroupNameChanged(QVariant name);
    void signalGroupTlIdChanged(QVariant tlId);

private:
    void setLane(Lane *lane, bool first);
    void updateGeometry();

    CrossWalkPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::CrossWalk::ChangesFlags)
