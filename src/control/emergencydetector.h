// A sector-shaped detection zone for emergency vehicles at a junction.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QPointF>
#include <QVariant>

namespace Kavrela {

class EmergencyDetectorPrivate;
class Node;

// The sector is kept as parameters: apex, radius, the direction of its axis
// and its total opening; the detector also carries the settings of a
// controller input. It is a Qt child of its node, which writes its element.
// Observers follow the four notify signals: apart from its reading with
// full data the detector reports no change through changed().
class KAVRELA_EXPORT EmergencyDetector : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double directionAngle READ directionAngle WRITE setDirectionAngle NOTIFY
                   directionAngleChanged)
    Q_PROPERTY(double sweepAngle READ sweepAngle WRITE setSweepAngle NOTIFY sweepAngleChanged)
    Q_PROPERTY(int tl READ tl WRITE setTl)
    Q_PROPERTY(int prog READ prog WRITE setProg)
    Q_PROPERTY(int phase READ phase WRITE setPhase)
    Q_PROPERTY(int max_present_time READ max_present_time WRITE setMax_present_time)
    Q_PROPERTY(int max_unconnected_time READ max_unconnected_time WRITE setMax_unconnected_time)
    Q_PROPERTY(int vorlexWI READ vorlexWI WRITE setVorlexWI)
    Q_PROPERTY(int vorlexWO READ vorlexWO WRITE setVorlexWO)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfAll = 1 };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit EmergencyDetector(Node *node = nullptr);
    ~EmergencyDetector() override;

    static const QString &tag();

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    void setPos(const QPointF &pos);
    double radius();
    void setRadius(double radius);
    double directionAngle();
    void setDirectionAngle(double angle);
    double sweepAngle();
    void setSweepAngle(double angle);

    int tl() const;
    // A negative number is stored as 0.
    void setTl(int tl);
    int prog() const;
    void setProg(int prog);
    int phase() const;
    void setPhase(int phase);
    int max_present_time() const;
    void setMax_present_time(int seconds);
    int max_unconnected_time() const;
    void setMax_unconnected_time(int seconds);
    int vorlexWI() const;
    void setVorlexWI(int direction);
    int vorlexWO() const;
    void setVorlexWO(int direction);

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void posChanged(QVariant pos);
    void radiusChanged(double radius);
    void directionAngleChanged(double angle);
    void sweepAngleChanged(double angle);

private:
    void updateGeometry();

    EmergencyDetectorPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::EmergencyDetector::ChangesFlags)
