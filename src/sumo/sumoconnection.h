// A link of the SUMO model from one lane to another.
#pragma once

#include "kavrela_export.h"

#include <QSharedPointer>
#include <QString>

class QXmlStreamWriter;

namespace Kavrela {

class SUMOConnectionPrivate;
class SUMOEdge;
class SUMOLane;

class KAVRELA_EXPORT SUMOConnection
{
public:
    // A link from one lane to another, running through via when that is set.
    // linkIndex is the link's index within its junction or traffic light (-1:
    // none), tl the id of the controlling traffic light (empty: unsignalised)
    // and netConnectionId the id of the model connection it was made from (0:
    // none).
    SUMOConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                   const QString &dir, const QString &state, QSharedPointer<SUMOLane> via,
                   int linkIndex, const QString &tl, int netConnectionId);
    ~SUMOConnection();

    QSharedPointer<SUMOLane> from() const;
    QSharedPointer<SUMOLane> to() const;
    QSharedPointer<SUMOLane> via() const;
    // The edge of the from-lane.
    SUMOEdge *fromEdge() const;
    // The id of the to-lane's edge.
    QString toEdge() const;
    QString dir() const;
    void setState(const QString &state);
    QString tl() const;
    int tlIndex() const;
    void setTlIndex(int index);
    int netConnectionId() const;
    // Read by the request builder; not written.
    bool forcedCont() const;
    void setForceCont(bool value);
    void setKeepClear(bool value);

    // The element "connection".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMOConnection)

    SUMOConnectionPrivate *const d;
};

} // namespace Kavrela
