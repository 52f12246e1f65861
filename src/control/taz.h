// A traffic assignment zone: where traffic of a zone enters and leaves the
// road network.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"
#include "orderedhash.h"

#include <QFlags>
#include <QList>
#include <QPointF>
#include <QVariant>

namespace Kavrela {

class Edge;
class TazPrivate;

// A marker position linked to edges on which traffic of the zone enters the
// network (sources) or leaves it (sinks). Each link records where along the
// edge the zone connects and the zone's share of traffic on the edge (flow
// part, percent). Every linked edge holds the zone in its link list. The
// links keep the order in which they were made.
class KAVRELA_EXPORT Taz : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    struct EdgeData
    {
        bool source;     // traffic enters the network here; else it leaves
        double linkDist; // metres from the edge start
        int flowPart;    // percent
    };
    using EdgesData = OrderedHash<Edge *, EdgeData *>;

    enum ChangesFlag {
        dfNone = 0,
        dfEdgeLinks = 1, // the link distances must be clamped to the edges
        dfEdges = 2,     // the links or the position changed; reported, never kept
        dfAll = 1
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit Taz(QObject *parent = nullptr);
    ~Taz() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const QPointF &pos() override;
    int changesFlags() const override;
    QString jsonTag() const override;

    QString className() const;

    void setPos(const QPointF &p);

    // Links the edge, or updates its link (the flow part then becomes 0).
    void addEdge(Edge *edge, double linkDist, bool source);
    // Unlinks the edge; the zone deletes itself later when no edge is left.
    void removeEdge(Edge *edge);
    // The link of the edge (null when none), after clamping the link
    // distances when they are due.
    EdgeData *edgeData(Edge *edge);
    const EdgesData &edgesData() const;
    int flowPart(Edge *edge) const;
    // Switches the automatic spreading of the flow parts off for good.
    void setFlowPart(Edge *edge, int percent);
    QList<Edge *> edges() const;
    QList<Edge *> sourceEdges() const;
    QList<Edge *> sinkEdges() const;
    bool hasSourceEdges() const;
    bool hasSinkEdges() const;

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void posChanged(QVariant p);

private:
    void spreadFlowParts();
    void clampLinkDistances();
    void removeAllEdges();

    TazPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Taz::ChangesFlags)
