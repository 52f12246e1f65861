// Test fixtures of the SUMO model: items with the data the model builder
// gives them, stand-ins of the model classes the builder reads, and a small
// reader of written XML.
#pragma once

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "sumo/sumobusstop.h"
#include "sumo/sumoconnection.h"
#include "sumo/sumoedge.h"
#include "sumo/sumoitems_p.h"
#include "sumo/sumojunction.h"
#include "sumo/sumolane.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <memory>

namespace SumoTest {

using Kavrela::GeoPolyline;
using Kavrela::GeoShape;
using Kavrela::SUMOEdge;
using Kavrela::SUMOJunction;
using Kavrela::SUMOLane;
using LanePtr = QSharedPointer<SUMOLane>;

// A normal edge between two junctions.
class NormalEdge : public SUMOEdge
{
public:
    NormalEdge(const QString &id, const QString &from, const QString &to,
               const GeoPolyline &shape = GeoPolyline())
    {
        d->id = id;
        d->from = from;
        d->to = to;
        d->shape = shape;
    }
};

// A junction of the given type.
class TypedJunction : public SUMOJunction
{
public:
    TypedJunction(const QString &id, const QString &type, const QPointF &pos = QPointF(),
                  const GeoShape &shape = GeoShape())
    {
        d->id = id;
        d->type = type;
        d->pos = pos;
        d->shape = shape;
    }
};

// Stand-ins of the model's node, lane, edge and public-transport stop with
// the accessors the SUMO items read.
struct FakeNode
{
    enum NodeType { DeadEnd, Junction, Controlled };
    int m_id = 0;
    NodeType m_type = Junction;
    int m_edgesCount = 2;
    QList<int> m_connections{1};
    QPointF m_pos;
    GeoShape m_shape;

    int id() const { return m_id; }
    NodeType type() const { return m_type; }
    int edgesCount() const { return m_edgesCount; }
    QList<int> connections() const { return m_connections; }
    QPointF pos() const { return m_pos; }
    GeoShape shape() const { return m_shape; }
};

struct FakeLane
{
    double m_maxSpeed = 60;
    int m_allowed = 0x8A0923;
    GeoPolyline m_skeleton;
    double m_width = 3.75;
    bool m_giveWay = false;

    double maxSpeed() const { return m_maxSpeed; }
    int allowed() const { return m_allowed; }
    GeoPolyline skeleton() const { return m_skeleton; }
    double width() const { return m_width; }
    bool giveWay() const { return m_giveWay; }
    double length() const { return m_skeleton.length(); }
};

struct FakeEdge
{
    int m_id = 0;
    FakeNode *m_start = nullptr;
    FakeNode *m_end = nullptr;
    QList<FakeLane *> m_lanes;
    GeoPolyline m_skeleton;

    int id() const { return m_id; }
    FakeNode *start() const { return m_start; }
    FakeNode *end() const { return m_end; }
    QList<FakeLane *> lanes() const { return m_lanes; }
    GeoPolyline skeleton() const { return m_skeleton; }
};

struct FakeStop
{
    QPointF m_pos;
    QString m_name;
    int m_id = 0;
    double m_length = 10;

    QPointF pos() const { return m_pos; }
    QString objectName() const { return m_name; }
    int id() const { return m_id; }
    double length() const { return m_length; }
};

// Items filled from the stand-ins as from model objects.
class ModelLane : public SUMOLane
{
public:
    ModelLane(const FakeLane *lane, SUMOEdge *edge, int index) { d->fill(this, lane, edge, index); }
};

class ModelEdge : public SUMOEdge
{
public:
    explicit ModelEdge(const FakeEdge *edge)
    {
        d->fill(this, edge, [](const FakeLane *lane, SUMOEdge *owner, int index) {
            return LanePtr(new ModelLane(lane, owner, index));
        });
    }
};

class ModelJunction : public SUMOJunction
{
public:
    explicit ModelJunction(const FakeNode *node) { d->fill(node); }
};

class ModelBusStop : public Kavrela::SUMOBusStop
{
public:
    ModelBusStop(const FakeStop *stop, LanePtr lane) { d->fill(this, stop, lane); }
};

inline GeoPolyline line(std::initializer_list<QPointF> points)
{
    return GeoPolyline(QVector<QPointF>(points));
}

// One element of written XML: name, attributes in written order, children.
struct Element
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QList<Element> children;
    // The element's own text, trimmed.
    QString text;

    QStringList attributeNames() const
    {
        QStringList names;
        for (const auto &a : attributes)
            names << a.first;
        return names;
    }
    bool has(const QString &attribute) const { return attributeNames().contains(attribute); }
    QString value(const QString &attribute) const
    {
        for (const auto &a : attributes) {
            if (a.first == attribute)
                return a.second;
        }
        return QString();
    }
};

inline Element readElement(QXmlStreamReader &reader)
{
    Element e;
    e.name = reader.name().toString();
    for (const QXmlStreamAttribute &a : reader.attributes())
        e.attributes.append({a.name().toString(), a.value().toString()});
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            e.children.append(readElement(reader));
        else if (reader.isCharacters())
            e.text += reader.text();
        else if (reader.isEndElement())
            break;
    }
    e.text = e.text.trimmed();
    return e;
}

// The root element of an XML file; an element without name when the file
// is missing or no well-formed XML.
inline Element readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Element();
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement())
        return Element();
    const Element root = readElement(reader);
    return reader.hasError() ? Element() : root;
}

// The children of an element with that name, in order.
inline QList<Element> childrenNamed(const Element &parent, const QString &name)
{
    QList<Element> list;
    for (const Element &child : parent.children) {
        if (child.name == name)
            list.append(child);
    }
    return list;
}

// The elements that write() produces, read back.
inline QList<Element> written(const std::function<void(QXmlStreamWriter &)> &write)
{
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("root"));
        write(writer);
        writer.writeEndElement();
        writer.writeEndDocument();
    }
    QXmlStreamReader reader(data);
    reader.readNextStartElement();
    return readElement(reader).children;
}

// The single element that write() produces.
inline Element writtenOne(const std::function<void(QXmlStreamWriter &)> &write)
{
    const QList<Element> elements = written(write);
    return elements.size() == 1 ? elements.constFirst() : Element();
}

} // namespace SumoTest
