// A free point of the network with a classification text. Private to the
// library: documents create it through its row of the object-type table.
#pragma once

#include "netobject.h"

#include <QFlags>
#include <QPointF>
#include <QString>
#include <QVariant>

namespace Kavrela {

class PointObject : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)

public:
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfAll = 1 };
    Q_ENUM(ChangesFlag)

    explicit PointObject(QObject *parent);
    ~PointObject() override;

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    // The point; reading it (or the type) consumes the pending change.
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    QString type();
    void setPos(const QPointF &pos);
    void setType(const QString &type);
    void setChanged(NetObject *root, QFlags<ChangesFlag> flags);

signals:
    void posChanged(QVariant pos);
    void typeChanged(QVariant type);

private:
    QPointF m_pos;
    QString m_type;
    int m_changes = dfNone;
};

} // namespace Kavrela
