// Legacy section detector between two detector groups along listed edges.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/model/netobject.h"

#include <QMap>

// Couples two detector groups into one section: the groups and the ordered edge list are the
// input, and skeleton() and length() give the line between them. A group that recomputes its
// position calls setDirty() on its sections, so a moved detector reaches the section by way of its
// group. The integer settings stand beside this geometry and are exposed as Qt properties.
class CompositeDetectorPrivate;
class DetectorGroup;
class Edge;

// Top-level object. Its skeleton runs from the start group along the listed
// edges (over the lanes reachable by lane connections) to the end group.
class KAVREL_EXPORT CompositeDetector : public NetObject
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

public:
    explicit CompositeDetector(QObject *parent = nullptr);
    // Has to leave the list of any group that still holds it: the destructor of DetectorGroup
    // deletes the first entry until its list is empty.
    ~CompositeDetector() override;

    static QString tag();
    static CompositeDetector *fromStream(QXmlStreamReader &reader, Kavrel *network);

    DetectorGroup *start() const;
    // from() and to() are second names for start() and end() and hold nothing of their own.
    DetectorGroup *from() const { return start(); }
    DetectorGroup *end() const;
    DetectorGroup *to() const { return end(); }
    void setStart(DetectorGroup *group);
    void setEnd(DetectorGroup *group);

    QList<Edge *> edges() const;
    void insertEdge(Edge *edge, int index = -1);
    void removeEdge(int index);
    void setEdges(const QList<Edge *> &edges);
    void clearEdges();

    // The properties name no NOTIFY signal, so code watching them through the meta-object system
    // hears of no change.
    int tl() const;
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

    // Not const, like length(), so a holder of a const pointer can ask for isStale() but not for
    // the geometry.
    const GeoPolyline &skeleton();
    double length();

    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

protected:
    bool updateGeometry() override;

private:
    // DetectorGroup::updateGeometry() calls the private setDirty().
    friend class DetectorGroup;
    void setDirty();
    CompositeDetectorPrivate *d;
};
