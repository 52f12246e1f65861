// Private state of the editor controller.
#pragma once

#include <QPointer>

class QGraphicsScene;
class QGraphicsView;

namespace Kavrelga {

class NetEdit;
class Networkg;

class NetEditPrivate
{
public:
    explicit NetEditPrivate(NetEdit *q) : q(q) {}

    NetEdit *const q;
    QGraphicsView *view = nullptr;
    QGraphicsScene *scene = nullptr;
    Networkg *net = nullptr;
};

} // namespace Kavrelga
