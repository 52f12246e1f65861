/*
 * Ties each watched object's beforeDestroyed signal to the owner's callback and keeps one
 * connection per object in a hash, so that a repeated watch adds nothing and an entry is dropped
 * before its callback runs.
 */
#include "removalwatch_p.h"

#include "netobject.h"

RemovalWatch::RemovalWatch(QObject *owner, Gone gone) : m_owner(owner), m_gone(std::move(gone)) {}

RemovalWatch::~RemovalWatch()
{
    clear();
}

void RemovalWatch::watch(NetObject *target)
{
    if (!target || m_watched.contains(target))
        return;
    if (target->isBeingDestroyed()) {
        // The copy keeps the callable alive if the call deletes the owner and this watch with it.
        const Gone gone = m_gone;
        gone(target);
        return;
    }
    const QMetaObject::Connection connection = QObject::connect(
        target, &NetObject::beforeDestroyed, m_owner, [this](NetObject *obj) {
            const auto it = m_watched.find(obj);
            if (it == m_watched.end())
                return;
            QObject::disconnect(it.value());
            m_watched.erase(it);
            // The owner, and this watch with it, may go in gone.
            const Gone gone = m_gone;
            gone(obj);
        });
    m_watched.insert(target, connection);
}

void RemovalWatch::clear()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_watched))
        QObject::disconnect(connection);
    m_watched.clear();
}
