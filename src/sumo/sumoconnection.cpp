#include "sumoconnection.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include <QXmlStreamWriter>

namespace Kavrela {

SUMOConnection::SUMOConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                               const QString &dir, const QString &state,
                               QSharedPointer<SUMOLane> via, int linkIndex, const QString &tl,
                               int netConnectionId)
    : d(new SUMOConnectionPrivate)
{
    d->toEdge = to ? to->edge() : nullptr;
    d->from = from;
    d->to = to;
    d->via = via;
    d->dir = dir;
    d->state = state;
    d->tlIndex = linkIndex;
    d->tl = tl;
    d->netConnectionId = netConnectionId;
}

SUMOConnection::~SUMOConnection()
{
    delete d;
}

QSharedPointer<SUMOLane> SUMOConnection::from() const
{
    return d->from;
}

QSharedPointer<SUMOLane> SUMOConnection::to() const
{
    return d->to;
}

QSharedPointer<SUMOLane> SUMOConnection::via() const
{
    return d->via;
}

SUMOEdge *SUMOConnection::fromEdge() const
{
    return d->from ? d->from->edge() : nullptr;
}

QString SUMOConnection::toEdge() const
{
    return d->toEdge ? d->toEdge->id() : QString();
}

QString SUMOConnection::dir() const
{
    return d->dir;
}

void SUMOConnection::setState(const QString &state)
{
    d->state = state;
}

QString SUMOConnection::tl() const
{
    return d->tl;
}

int SUMOConnection::tlIndex() const
{
    return d->tlIndex;
}

void SUMOConnection::setTlIndex(int index)
{
    d->tlIndex = index;
}

int SUMOConnection::netConnectionId() const
{
    return d->netConnectionId;
}

bool SUMOConnection::forcedCont() const
{
    return d->forcedCont;
}

void SUMOConnection::setForceCont(bool value)
{
    d->forcedCont = value;
}

void SUMOConnection::setKeepClear(bool value)
{
    d->keepClear = value;
}

void SUMOConnection::save(QXmlStreamWriter &writer)
{
    SUMOEdge *from = fromEdge();
    writer.writeStartElement(QStringLiteral("connection"));
    writer.writeAttribute(QStringLiteral("from"), from ? from->id() : QString());
    writer.writeAttribute(QStringLiteral("to"), toEdge());
    writer.writeAttribute(QStringLiteral("fromLane"),
                          QString::number(from ? from->laneIndex(d->from) : -1));
    writer.writeAttribute(QStringLiteral("toLane"),
                          QString::number(d->toEdge ? d->toEdge->laneIndex(d->to) : -1));
    if (d->via)
        writer.writeAttribute(QStringLiteral("via"), d->via->id());
    if (!d->tl.isEmpty()) {
        writer.writeAttribute(QStringLiteral("tl"), d->tl);
        if (d->tlIndex >= 0)
            writer.writeAttribute(QStringLiteral("linkIndex"), QString::number(d->tlIndex));
    }
    writer.writeAttribute(QStringLiteral("dir"), d->dir);
    writer.writeAttribute(QStringLiteral("state"), d->state);
    if (!d->keepClear)
        writer.writeAttribute(QStringLiteral("keepClear"), QStringLiteral("false"));
    writer.writeEndElement();
}

} // namespace Kavrela
