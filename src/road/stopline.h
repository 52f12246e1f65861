// The stop line at the end of a lane or the start line at its beginning.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QLineF>
#include <QVariant>

namespace Kavrela {

class Connection;
class Lane;
class StoplinePrivate;
class WalkingArea;

// A line across its lane, perpendicular to it, a distance back from the lane
// end (stop line) or on from the lane beginning (start line). Lane
// connections start at stop lines and end at start lines; each line keeps the
// list of its connections. The line is a QObject child of its lane.
class KAVRELA_EXPORT Stopline : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(bool autoDistance READ autoDistance WRITE setAutoDistance NOTIFY autoDistanceChanged)
    Q_PROPERTY(bool excludeFromNodeShape READ excludeFromNodeShape WRITE setExcludeFromNodeShape)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfPosition = 1,  // distance, line and pos
        dfNodeShape = 2, // the junction polygon must be redone; passed on, never kept
        dfAll = 3
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit Stopline(Lane *lane);
    ~Stopline() override;

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QList<NetObject *> linkedObjects() const override;
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Lane *lane() const;
    bool isStopline() const;
    void setStopline(bool stopline);

    double distance();
    void setDistance(double distance);
    bool autoDistance() const;
    void setAutoDistance(bool on);
    bool excludeFromNodeShape() const;
    void setExcludeFromNodeShape(bool exclude);
    const QLineF &line();

    void addConnection(Connection *connection);
    void removeConnection(Connection *connection);
    int connectionCount() const;
    Connection *connection(int i) const;
    QList<Connection *> connections() const;
    QList<WalkingArea *> walkingAreas() const;

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void distanceChanged(QVariant d);
    void autoDistanceChanged(QVariant a);
    void excludeFromNodeShapeChanged(QVariant x);

private:
    friend class Lane;

    void updateGeometry();
    // The lane's own distance for an automatic line that overlaps the other
    // line on a short lane; the line stays automatic.
    void fitAutomaticDistance(double distance);
    // Line and position from the distance.
    void place();

    StoplinePrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Stopline::ChangesFlags)
