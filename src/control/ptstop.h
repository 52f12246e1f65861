// A public-transport stop on a lane.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"
#include "road/lane.h"

#include <QFlags>
#include <QVariant>

namespace Kavrela {

class PtStopPrivate;

// A rectangle of a length and a width whose centre lies at a distance along
// the lane, on the lane's edge line on the side of the normal of the lane's
// direction. The stop is a Qt child of its lane, which writes its element
// and marks it when the lane's geometry changes.
class KAVRELA_EXPORT PtStop : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(
        Kavrela::Lane::VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfAll = 1 };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    // Serves the public-transport classes the lane allows; bus without a
    // lane.
    explicit PtStop(Lane *lane = nullptr);
    ~PtStop() override;

    static const QString &tag();

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoShape &shape() override;
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Lane *lane() const;
    // Moves the stop to another lane, which becomes its parent.
    void setLane(Lane *lane);
    double distance() const;
    void setDistance(double distance);
    double length() const;
    void setLength(double length);
    double width() const;
    void setWidth(double width);
    Lane::VehicleClasses allowed() const;
    void setAllowed(Lane::VehicleClasses classes);

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void distanceChanged(double d);
    void lengthChanged(double d);
    void widthChanged(double d);
    void allowedChanged(QVariant fl);

private:
    void updateGeometry();
    void markGeometry();

    PtStopPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::PtStop::ChangesFlags)
