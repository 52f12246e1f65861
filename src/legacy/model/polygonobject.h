// Legacy free polygon with two colour texts.
#pragma once

#include "legacy/geometry/geoshape.h"
#include "netobject.h"

// Top-level object; the outline is geographic.
class KAVREL_EXPORT PolygonObject : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QString borderColor READ borderColor WRITE setBorderColor)

public:
    explicit PolygonObject(QObject *parent = nullptr);
    ~PolygonObject() override;

    static QString tag();
    static PolygonObject *fromStream(QXmlStreamReader &reader, Kavrel *network);

    QString backgroundColor() const;
    void setBackgroundColor(const QString &color);
    QString borderColor() const;
    void setBorderColor(const QString &color);
    // False when equal; otherwise stores the outline and marks it stale.
    bool setShape(const GeoShape &shape);
    const GeoShape &shape();

    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

protected:
    bool updateGeometry() override;

private:
    GeoShape m_shape;
    QString m_backgroundColor;
    QString m_borderColor;
    bool m_stale = true;
};
