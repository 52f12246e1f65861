// Text about the selected objects on the system clipboard: a position, a
// shape or a skeleton as a KML placemark or as WKT, and the objects' XML
// elements.
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/kavrelg.h"

#include <QBuffer>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QTreeWidget>
#include <QXmlStreamWriter>

namespace {

// Chosen by the public slots at the end of the file. Each slot fixes one value and hands it to a
// helper, so the checks on the selection are written once for both forms.
enum class Form { Kml, Wkt };

// The one selected object, else null.
NetObject *singleObject(NetEditPrivate *d)
{
    const QList<NetObject *> objects = d->selectedObjects();
    return objects.size() == 1 ? objects.first() : nullptr;
}

// The text goes to the clipboard as it is (names keep every character).
void putText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty text leaves the clipboard's earlier content in place instead of clearing it.
    if (!text.isEmpty() && clipboard)
        clipboard->setText(text, QClipboard::Clipboard);
}

// Tries the classes that have a position in turn. An object of none of them yields the null point
// (0, 0), which copyPosition takes as "no position".
QPointF positionOf(NetObject *obj)
{
    if (auto *node = qobject_cast<Node *>(obj))
        return node->pos();
    if (auto *detector = qobject_cast<Detector *>(obj))
        return detector->pos();
    if (auto *group = qobject_cast<DetectorGroup *>(obj))
        return group->pos();
    if (auto *split = qobject_cast<Split *>(obj))
        return split->pos();
    if (auto *stop = qobject_cast<PtStop *>(obj))
        return stop->pos();
    return QPointF();
}

// Writes to shape only when it returns true, so the caller must test the result before using the
// shape. The pointer must not be null.
bool shapeOf(NetObject *obj, GeoShape *shape)
{
    if (auto *polygon = qobject_cast<PolygonObject *>(obj))
        *shape = polygon->shape();
    else if (auto *area = qobject_cast<WalkingArea *>(obj))
        *shape = area->shape();
    else if (auto *node = qobject_cast<Node *>(obj))
        *shape = node->shape();
    else if (auto *stop = qobject_cast<PtStop *>(obj))
        *shape = stop->shape();
    else
        return false;
    return true;
}

// Same contract as shapeOf. For a lane this is skeleton(), not the fullSkeleton() on which the
// context menu measures its sections.
bool skeletonOf(NetObject *obj, GeoPolyline *skeleton)
{
    if (auto *lane = qobject_cast<Lane *>(obj))
        *skeleton = lane->skeleton();
    else if (auto *edge = qobject_cast<Edge *>(obj))
        *skeleton = edge->skeleton();
    else if (auto *route = qobject_cast<Route *>(obj))
        *skeleton = route->skeleton();
    else if (auto *connection = qobject_cast<Connection *>(obj))
        *skeleton = connection->skeleton();
    else
        return false;
    return true;
}

void copyPosition(NetEditPrivate *d, Form form)
{
    NetObject *obj = singleObject(d);
    if (!obj)
        return;
    const QPointF p = positionOf(obj);
    // Both coordinates must be zero to count as no position: (0, 51.5) is still copied.
    if (p.x() == 0.0 && p.y() == 0.0)
        return;
    // The object's name goes only into the KML form. Format 'f' with 8 decimals keeps WKT numbers
    // out of exponent notation: x = 13.4, y = 0.00001 gives POINT(13.40000000 0.00001000).
    putText(form == Form::Kml ? pointToKml(p, obj->objectName())
                              : QStringLiteral("POINT(%1 %2)")
                                    .arg(p.x(), 0, 'f', 8)
                                    .arg(p.y(), 0, 'f', 8));
}

void copyShape(NetEditPrivate *d, Form form)
{
    NetObject *obj = singleObject(d);
    GeoShape shape;
    // The order matters: shapeOf fills the local shape as part of the test, and only for a single
    // selected object. With none or several selected, nothing is copied.
    if (!obj || !shapeOf(obj, &shape))
        return;
    putText(form == Form::Kml ? shape.toKmlPlacemark(obj->objectName()) : shape.toWKT());
}

void copySkeleton(NetEditPrivate *d, Form form)
{
    NetObject *obj = singleObject(d);
    GeoPolyline skeleton;
    if (!obj || !skeletonOf(obj, &skeleton))
        return;
    // Reached only when skeletonOf has filled the skeleton. As with shapes, the name appears in
    // the KML form alone.
    putText(form == Form::Kml ? skeleton.toKmlPlacemark(obj->objectName(), 0.0) : skeleton.toWKT());
}

} // namespace

void NetEdit::copyPosAsKML()
{
    copyPosition(d, Form::Kml);
}

void NetEdit::copyPosAsWKT()
{
    copyPosition(d, Form::Wkt);
}

void NetEdit::copyShapeAsKML()
{
    copyShape(d, Form::Kml);
}

void NetEdit::copyShapeAsWKT()
{
    copyShape(d, Form::Wkt);
}

void NetEdit::copySkeletonAsKML()
{
    copySkeleton(d, Form::Kml);
}

void NetEdit::copySkeletonAsWKT()
{
    copySkeleton(d, Form::Wkt);
}

// Gathers the selection of the scene, then that of the tree, and writes each object's element in
// that order. Nothing here adds an XML declaration or an enclosing element around them.
void NetEdit::copySelection()
{
    QList<NetObject *> objects;
    auto collect = [&objects](NetObject *obj) {
        // Drops null, which a tree item without an object yields, and duplicates: an object
        // selected both in the scene and in the tree is written once.
        if (obj && !objects.contains(obj))
            objects.append(obj);
    };
    for (QGraphicsItem *item : d->scene->selectedItems())
        collect(d->net->item2object(item));
    for (QTreeWidgetItem *item : d->objectsTree->selectedItems())
        collect(d->treeItemObjects.value(item));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || objects.isEmpty())
        return;
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.setAutoFormatting(true);
    // Must match the fromUtf8() that turns the bytes back into text below.
    writer.setCodec("utf-8");
    try {
        for (NetObject *obj : qAsConst(objects))
            obj->save(writer, false);
    } catch (const QString &) {
        // An object that cannot be written (a property whose name is no
        // XML name) leaves the clipboard as it was.
        return;
    }
    // The buffer is handed over only after the whole loop, so the clipboard does not receive half
    // a selection.
    clipboard->setText(QString::fromUtf8(data), QClipboard::Clipboard);
}
