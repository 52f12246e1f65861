// The editor controller: the editing tools, the undo stack and the object
// tree of one scene network shown in one view.
#pragma once

#include "kavrelga_export.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class QGraphicsScene;
class QGraphicsView;
class QMenu;

namespace Kavrela {
class NetObject;
}

namespace Kavrelga {

class GenericGraphicsItem;
class Networkg;
class NetEditPrivate;

class KAVRELGA_EXPORT NetEdit : public QObject
{
    Q_OBJECT

public:
    // The view must already show the network's scene; the view becomes the
    // controller's Qt parent.
    NetEdit(Kavrelga::Networkg *network, QGraphicsView *view);
    ~NetEdit() override;

    Kavrelga::Networkg *net() const;
    QGraphicsView *view() const;
    // The display name of a class, property or value name.
    QString dn(const QString &name) const;

signals:
    void logMessage(QString msg, QtMsgType type);
    void beforeContextMenu(QObjectList sel_objects, QMenu *m);
    void itemClicked(Kavrelga::GenericGraphicsItem *item);

private:
    Q_DISABLE_COPY(NetEdit)
    NetEditPrivate *const d;
};

} // namespace Kavrelga
