// A section detector: the stretch of road between two detector groups.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QList>
#include <QVariant>

namespace Kavrela {

class CompositeDetectorPrivate;
class DetectorGroup;
class Edge;

// Vehicles enter the section at the start group and leave it at the end
// group. The path (skeleton), its length, the edges it runs over and its
// validity are derived lazily: along the edge when both groups lie on one
// edge, otherwise along the route the network finds between the groups'
// edges for the start group's vehicle classes. Both groups hold the detector
// in their link lists and delete it when they go; the edges of the section
// and the detector hold each other. The controller settings are stored and
// written as they are.
class KAVRELA_EXPORT CompositeDetector : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double length READ length)
    Q_PROPERTY(int tl READ tl WRITE setTl)
    Q_PROPERTY(int prog READ prog WRITE setProg)
    Q_PROPERTY(int phase READ phase WRITE setPhase)
    Q_PROPERTY(int max_present_time READ max_present_time WRITE setMax_present_time)
    Q_PROPERTY(int max_unconnected_time READ max_unconnected_time WRITE setMax_unconnected_time)
    Q_PROPERTY(int vorlexWI READ vorlexWI WRITE setVorlexWI)
    Q_PROPERTY(int vorlexWO READ vorlexWO WRITE setVorlexWO)
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfRecalculate = 1, // path, length, edges and validity
        dfAll = 1
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit CompositeDetector(QObject *parent = nullptr);
    ~CompositeDetector() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoPolyline &skeleton() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    DetectorGroup *start() const;
    DetectorGroup *from() const { return start(); }
    DetectorGroup *end() const;
    DetectorGroup *to() const { return end(); }
    void setStart(DetectorGroup *group);
    void setEnd(DetectorGroup *group);
    // The edges of the last recalculation, in driving order.
    const QList<Edge *> &edges() const;

    // These bring the section up to date first.
    double length();
    bool isValid();

    int tl() const;
    // Negative numbers are stored as 0.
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

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void validChanged(QVariant v);

private:
    void updateGeometry();
    void setGroup(DetectorGroup *&held, DetectorGroup *other, DetectorGroup *group);
    void linkEdge(Edge *edge);
    void unlinkEdge(Edge *edge);

    CompositeDetectorPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::CompositeDetector::ChangesFlags)
