// A free polygon of the network: an area with a fill and an outline colour.
#pragma once

#include "kavrela_export.h"
#include "netobject.h"

#include "geometry/geoshape.h"

#include <QFlags>

namespace Kavrela {

class KAVRELA_EXPORT PolygonObject : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QString borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfAll = 1 };
    Q_ENUM(ChangesFlag)

    explicit PolygonObject(QObject *parent);
    ~PolygonObject() override;

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    // The polygon; reading it consumes the pending geometry change.
    const GeoShape &shape() override;
    int changesFlags() const override;
    QString jsonTag() const override;

    static const QString &tag();
    // Reader of the object-type table: null when the current element is not a
    // "PolygonObject"; otherwise a new parentless polygon read from it.
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    QString className() const;

    // Colour texts in the form #AARRGGBB, stored as given.
    QString backgroundColor() const;
    QString borderColor() const;
    void setBackgroundColor(const QString &color);
    void setBackgroundColorRgba(const QString &color);
    void setBorderColor(const QString &color);

    // False when the polygon equals the current one.
    bool setShape(const GeoShape &shape);
    void translate(const QPointF &v);
    void setChanged(NetObject *root, QFlags<ChangesFlag> flags);

private:
    QString m_backgroundColor;
    QString m_borderColor;
    GeoShape m_shape;
    int m_changes = dfNone;
};

} // namespace Kavrela
