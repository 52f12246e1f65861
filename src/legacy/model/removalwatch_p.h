// Following the removal of objects that an object refers to without owning
// them. Private to the library.
#pragma once

#include <QHash>
#include <QMetaObject>

#include <functional>

class NetObject;
class QObject;

// Watches the objects its owner refers to: gone(target) runs while a watched
// object is being destroyed, before its destructor takes it apart, so that
// the owner can drop (or follow) the reference. A watch lives in its owner's
// private block; gone may delete the owner.
class RemovalWatch
{
public:
    using Gone = std::function<void(NetObject *target)>;

    RemovalWatch(QObject *owner, Gone gone);
    ~RemovalWatch();
    RemovalWatch(const RemovalWatch &) = delete;
    RemovalWatch &operator=(const RemovalWatch &) = delete;

    // Starts watching target; null and a watched object change nothing. An
    // object that is already going is reported at once.
    void watch(NetObject *target);
    // Stops watching every object.
    void clear();

private:
    QObject *m_owner;
    Gone m_gone;
    // Looked up by object, never walked for anything that is written out.
    QHash<NetObject *, QMetaObject::Connection> m_watched;
};
