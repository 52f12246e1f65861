// A point of the road graph: a junction, a signal-controlled junction or a
// dead end.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QMap>
#include <QPointF>
#include <QVariant>
#include <QtNumeric>

namespace Kavrela {

class Connection;
class Edge;
class EdgeGroup;
class Granule;
class NodePrivate;

// Edges refer to their nodes and put themselves into the node's link list;
// the node finds its edges there and never owns them. A destroyed node takes
// its edges with it (each edge deletes itself when told).
class KAVRELA_EXPORT Node : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(Kavrela::Node::Type type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(bool autoShape READ autoShape WRITE setAutoShape NOTIFY autoShapeChanged)
    Q_PROPERTY(QObject *granule READ granuleObject)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum Type : int { DeadEnd = 0, Junction = 1, Controlled = 2 };
    Q_ENUM(Type)

    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1,           // the automatic polygon must be recomputed
        dfEdges = 2,                 // the edges changed; passed on at once, never kept
        dfDefaultStoplineOffset = 4, // the default stop-line offset must be recomputed
        dfPos = 8,                   // the position must be put on the group's course again
        dfAll = 15
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit Node(const QPointF &pos = QPointF(qQNaN(), qQNaN()), QObject *parent = nullptr);
    ~Node() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);
    static QString type2json(Type type);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkObject(NetObject *obj) override;
    void unlinkObject(NetObject *obj) override;
    const GeoShape &shape() override;
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Type type() const;
    // Setting DeadEnd drops the connections of the lanes that end or start
    // here and takes the node out of its granule.
    void setType(Type type);
    // The type text of the document last read when it named no type (the
    // node then reads as a dead end); empty otherwise.
    QString unknownTypeText() const;
    void setPos(const QPointF &pos);
    bool autoShape() const;
    void setAutoShape(bool on);
    // Stores a junction polygon of the user's and switches the automatic
    // polygon off; false when the polygon is the current one.
    bool setCustomShape(const GeoShape &shape);
    void changeShapePoint(int i, const QPointF &p);
    void offsetShape(const QPointF &d);

    EdgeGroup *attachedEdgeGroup() const;
    QList<Edge *> edges() const;
    int edgesCount() const;
    Edge *edge(int i) const;
    QList<EdgeGroup *> edgeGroups() const;
    // The edges with lanes keyed by their direction at the node (degrees of
    // QLineF::angle()).
    QMap<double, Edge *> sortedEdges() const;
    // The connections at the stop lines of the lanes that end here.
    QList<Connection *> connections() const;
    // Gives the junction the lane connections of its turns: existing ones
    // that link such a pair of lanes stay, all others at the node go.
    void makeConnections();
    // Width of the widest road at the node; stop and start lines with an
    // automatic distance stand this far back from it. NaN until first
    // computed.
    double defaultStoplinesOffset();
    // Length of the first edge between this node and other, in either
    // direction; +infinity when there is none.
    double weight(Node *other) const;
    Granule *granule() const;
    QObject *granuleObject() const;

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void posChanged(QVariant p);
    void typeChanged(QVariant t);
    void objectNameChanged(QString n);
    void autoShapeChanged(QVariant a);

private:
    void updateShape();
    void leaveJunction();

    NodePrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Node::ChangesFlags)
