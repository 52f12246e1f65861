// Legacy emergency-call detector: a circular sector at a node.
#pragma once

#include "legacy/model/netobject.h"

#include <QPointF>
#include <QVariant>

// Declares a detector that hangs on a node and carries controller numbers. The shape values have
// change signals and take part in the geometry pass through updateGeometry(); the controller
// numbers are plain stored properties. All state sits behind d, so the fields can change without
// touching this header.
class EmergencyDetectorPrivate;
// A declaration is enough here: numbers() returns the struct by value, but the full type is needed
// only where it is defined or called.
struct ControllerNumbers;
class Node;

// Child of its node; position geographic, angles in degrees, radius in metres.
class KAVREL_EXPORT EmergencyDetector : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double directionAngle READ directionAngle WRITE setDirectionAngle
                   NOTIFY directionAngleChanged)
    Q_PROPERTY(double sweepAngle READ sweepAngle WRITE setSweepAngle NOTIFY sweepAngleChanged)
    Q_PROPERTY(int tl READ tl WRITE setTl)
    Q_PROPERTY(int prog READ prog WRITE setProg)
    Q_PROPERTY(int phase READ phase WRITE setPhase)
    Q_PROPERTY(int max_present_time READ max_present_time WRITE setMax_present_time)
    Q_PROPERTY(int max_unconnected_time READ max_unconnected_time WRITE setMax_unconnected_time)
    Q_PROPERTY(int vorlexWI READ vorlexWI WRITE setVorlexWI)
    Q_PROPERTY(int vorlexWO READ vorlexWO WRITE setVorlexWO)

public:
    explicit EmergencyDetector(Node *node);
    ~EmergencyDetector() override;

    static QString tag();

    QPointF pos() const;
    void setPos(const QPointF &pos);
    double radius() const;
    void setRadius(double radius);
    double directionAngle() const;
    void setDirectionAngle(double angle);
    double sweepAngle() const;
    void setSweepAngle(double angle);

    int tl() const;
    // Raises negative values to 0.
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
    void setVorlexWI(int value);
    int vorlexWO() const;
    void setVorlexWO(int value);

    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    // Throws when pos is absent or is not two valid numbers; this happens before any value of the
    // detector changes.
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void posChanged(QVariant pos);
    void radiusChanged(double radius);
    void directionAngleChanged(double angle);
    void sweepAngleChanged(double angle);

protected:
    // Returns true when the detector was stale, and clears the mark.
    bool updateGeometry() override;

private:
    ControllerNumbers numbers() const;
    // Owned: created in the constructor and deleted in the destructor.
    EmergencyDetectorPrivate *d;
};
