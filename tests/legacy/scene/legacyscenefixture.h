// A legacy scene network on a scene, with small road networks built in code
// (nodes at metre offsets from a base point, see roadfixture.h), and the
// checks the scene tests share.
#pragma once

#include "roadfixture.h"

#include "legacy/scene/connectiong.h"
#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/edgeg.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/laneg.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/nodeg.h"
#include "legacy/scene/splitg.h"
#include "legacy/scene/stoplineg.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionGraphicsItem>

#include <memory>

namespace LegacySceneTest {

using RoadFixture::addEdge;
using RoadFixture::addNode;
using RoadFixture::at;

// A scene and its network; the network goes first.
struct SceneNet
{
    QGraphicsScene scene;
    std::unique_ptr<Kavrelg> net{new Kavrelg(&scene)};

    template <class Item> Item *item(NetObject *obj) const
    {
        GenericGraphicsItem *item = net->object2item(obj);
        return item && item->type() == Item::Type ? static_cast<Item *>(item) : nullptr;
    }
};

// Collects the Qt messages of a scope.
class MessageLog
{
public:
    MessageLog()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }

    QStringList messages() const { return s_messages; }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &m : s_messages)
            n += m.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        s_messages.append(text);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// Paints the item alone into an image (its bounding rectangle scaled into
// 64 x 64 pixels).
inline void renderItem(QGraphicsItem *item)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF r = item->boundingRect();
    if (r.width() > 0 && r.height() > 0) {
        painter.scale(64 / r.width(), 64 / r.height());
        painter.translate(-r.topLeft());
    }
    QStyleOptionGraphicsItem option;
    option.exposedRect = r;
    item->paint(&painter, &option, nullptr);
}

// The length in metres of a scene polyline.
inline double metres(const GeoPolyline &polyline)
{
    return geoToXY(polyline).length();
}

} // namespace LegacySceneTest
