// A loop detector on a lane, a lane connection or a route.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QVariant>

namespace Kavrela {

class DetectorGroup;
class DetectorPrivate;
class Granule;

// The carrier (lane, connection or route) is the detector's Qt parent and
// writes the detector's element inside its own. Position and outline follow
// the carrier's centre line at the distance: a negative distance counts back
// from the end, a distance beyond the end is moved back to it. A detector
// group that takes the detector links itself to it.
class KAVRELA_EXPORT Detector : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(int tlId READ tlId WRITE setTlId NOTIFY tlIdChanged)
    Q_PROPERTY(QObject *granule READ granuleObject)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1, // position and outline
        dfAll = 1
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit Detector(QObject *parent = nullptr);
    ~Detector() override;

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

    double distance() const;
    // Limited to the carrier's length; negative values pass.
    void setDistance(double distance);
    double length() const;
    void setLength(double length);
    int tlId() const;
    void setTlId(int tlId);

    DetectorGroup *group() const;
    // The granule of the junction the detector serves.
    Granule *granule() const;
    QObject *granuleObject() const;

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void distanceChanged(double distance);
    void lengthChanged(double length);
    void tlIdChanged(int tlId);

private:
    void updateGeometry();
    // The carrier's key in change sets: "lane", "connection" or "route".
    QString carrierKey() const;

    DetectorPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Detector::ChangesFlags)
