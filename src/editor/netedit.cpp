/*
 * Ties a scene network to the view that shows it: the constructor stores both, with the view's
 * scene, in a private state object that the accessors read.
 */
#include "netedit.h"
#include "netedit_p.h"

#include "networkg.h"

#include <QGraphicsView>

namespace Kavrelga {

NetEdit::NetEdit(Networkg *network, QGraphicsView *view)
    : QObject(view), d(new NetEditPrivate(this))
{
    d->view = view;
    // A null view is accepted: the scene is then null too, and the controller has no Qt parent to
    // delete it.
    d->scene = view ? view->scene() : nullptr;
    d->net = network;
}

NetEdit::~NetEdit()
{
    // The private state is no QObject child, so Qt's parent tree would not free it.
    delete d;
}

Networkg *NetEdit::net() const
{
    return d->net;
}

QGraphicsView *NetEdit::view() const
{
    return d->view;
}

QString NetEdit::dn(const QString &name) const
{
    return name;
}

} // namespace Kavrelga
