// Clipboard copy and paste, network downloads and uploads.

#include "netedit.h"
#include "netedit_p.h"
#include "genericgraphicsitem.h"
#include "kavrelhttpclient.h"
#include "netcommands.h"
#include "networkg.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/taz.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/netobject.h"
#include "model/network.h"
#include "model/polygonobject.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Kavrelga {

namespace {

// Marks clipboard data as a network document. copyToClipboard() writes under this type, and
// clipboardDataChanged() and paste() look for the same one, so ordinary text from another program
// does not enable pasting.
const QString networkMimeType = QStringLiteral("text/kavrel");

// Adds obj to the copy list with what it needs: a junction of a granule
// brings its granule, every object its needed top-level objects (whose own
// needs are not followed). The needed objects go in id order.
void collectForCopy(QList<Kavrela::NetObject *> &list, Kavrela::NetObject *obj)
{
    // Null is accepted because copySelection() passes on the results of its lookups unchecked, and
    // a selected item need not stand for a network object.
    if (!obj)
        return;
    // An object already in the list still goes through the steps below. It may have been added
    // merely as a need of another object, in which case its own needs were not collected yet.
    if (!list.contains(obj))
        list.append(obj);
    // Comparing the meta objects matches the exact class Node, where qobject_cast would accept
    // derived classes too. The recursion ends after one level, since a granule has a meta object
    // of its own.
    if (obj->metaObject() == &Kavrela::Node::staticMetaObject) {
        if (Kavrela::Granule *granule = static_cast<Kavrela::Node *>(obj)->granule())
            collectForCopy(list, granule);
    }
    // Sorting makes the written document independent of the order in which the container hands out
    // its values, so the same selection gives the same text.
    QList<Kavrela::NetObject *> needed = obj->neededToplevelObjects().values();
    std::sort(needed.begin(), needed.end(),
              [](Kavrela::NetObject *a, Kavrela::NetObject *b) { return a->id() < b->id(); });
    // The list check keeps an object that several others need from being written twice.
    for (Kavrela::NetObject *n : needed)
        if (n && !list.contains(n))
            list.append(n);
}

// Adds the walking areas of the network whose every item names an object
// that the copy holds (a crosswalk, or the edge of a line), in the
// network's order: a copied junction brings the pavement areas at its
// corners.
void collectWalkingAreas(QList<Kavrela::NetObject *> &list, Kavrela::Network *net)
{
    if (!net || list.isEmpty())
        return;
    // Taken once before the loop, so lookups are quick and an area appended below does not count
    // as copied when later areas are tested.
    const QSet<Kavrela::NetObject *> listed(list.cbegin(), list.cend());
    const QList<Kavrela::WalkingArea *> areas =
        net->findChildren<Kavrela::WalkingArea *>(QString(), Qt::FindDirectChildrenOnly);
    for (Kavrela::WalkingArea *area : areas) {
        // An area without items would pass the test below, as there is nothing to fail it, so it
        // is left out here. An area the user selected is already in the list and must not be added
        // again.
        if (listed.contains(area) || area->items().isEmpty())
            continue;
        bool copied = true;
        for (const Kavrela::WalkingArea::Item *item : area->items()) {
            // The list is searched for top-level objects, so the crosswalk or stop line of an item
            // is first raised to its top-level object. For example, an area that touches edges A,
            // B and C is copied when all three are listed; with C absent it stays behind. An item
            // with neither target also rules the area out.
            Kavrela::NetObject *target = item->crosswalk();
            if (!target)
                target = item->stopline();
            Kavrela::NetObject *top = target ? target->topLevelObject() : nullptr;
            copied = copied && top && listed.contains(top);
        }
        if (copied)
            list.append(area);
    }
}

// A pasted granule keeps the number of its signal controller while no
// granule of the network has it; otherwise it takes the number above every
// number in use, and the pasted composite detectors that report to its
// controller follow it (two controllers of one number would be one to the
// SUMO export). A granule without a number stays without.
void freeControllerNumbers(Kavrela::Network *net, Kavrela::Network *pasted)
{
    // take() keeps the set and the maximum in step. Starting at -1 makes 0 the first number handed
    // out when nothing is in use yet.
    QSet<int> used;
    int highest = -1;
    const auto take = [&](int number) {
        used.insert(number);
        highest = qMax(highest, number);
    };
    for (Kavrela::Granule *granule : net->findChildren<Kavrela::Granule *>()) {
        if (granule->tlId() >= 0)
            take(granule->tlId());
    }
    const QList<Kavrela::CompositeDetector *> composites =
        pasted->findChildren<Kavrela::CompositeDetector *>();
    // Remembers the detectors that already moved. Say the network uses 1 and 2, and granules 1 and
    // 3 are pasted, visited in that order. Granule 1 becomes 3 and its detectors follow; granule 3
    // now clashes and becomes 4. Without this set the detectors just moved from 1 to 3 would be
    // dragged on to 4.
    QSet<Kavrela::CompositeDetector *> renumbered;
    for (Kavrela::Granule *granule : pasted->findChildren<Kavrela::Granule *>()) {
        const int number = granule->tlId();
        if (number < 0)
            continue;
        if (!used.contains(number)) {
            take(number);
            continue;
        }
        // One above the maximum cannot clash with a number taken so far. It may equal that of a
        // pasted granule not visited yet, which then finds its number used and moves on in its
        // turn.
        const int free = highest + 1;
        granule->setTlId(free);
        take(free);
        for (Kavrela::CompositeDetector *composite : composites) {
            if (composite->tl() == number && !renumbered.contains(composite)) {
                composite->setTl(free);
                renumbered.insert(composite);
            }
        }
    }
}

// The projection service of a network when its coordinates are projected,
// else null (scene coordinates are then the model's metres).
Kavrela::GeoUtil *projection(Kavrela::Network *net)
{
    // Callers read a null result as "no conversion needed", so they can pass it straight to
    // toScene(), toModel() and scenePath().
    Kavrela::GeoUtil *geo = net ? net->geoUtil() : nullptr;
    return isProjected(geo) ? geo : nullptr;
}

// The two helpers are opposites: a projected network is drawn in geographic coordinates and stored
// in projected ones. Without a projection both return the point unchanged.
QPointF toScene(Kavrela::GeoUtil *geo, const QPointF &p) { return geo ? geo->xyToGeo(p) : p; }
QPointF toModel(Kavrela::GeoUtil *geo, const QPointF &p) { return geo ? geo->geoToXY(p) : p; }

QPainterPath scenePath(Kavrela::GeoUtil *geo, const Kavrela::GeoPolyline &line)
{
    // xyToGeo() converts the line it is given in place, so it works on a copy and the object's own
    // skeleton stays in model coordinates.
    Kavrela::GeoPolyline copy(line);
    if (geo)
        geo->xyToGeo(&copy);
    QPainterPath path;
    const QVector<QPointF> &points = copy.points();
    for (int i = 0; i < points.size(); ++i) {
        // The first point has to open the path with moveTo(); a QPainterPath that begins with
        // lineTo() would draw a stray line from (0, 0). An empty line gives an empty path.
        if (i == 0)
            path.moveTo(points.at(i));
        else
            path.lineTo(points.at(i));
    }
    return path;
}

// The request URL on the database exchange server: the base address with
// endpoint appended to its path, runs of slashes collapsed to one.
QUrl databaseUrl(const QUrl &base, const QString &endpoint)
{
    // A base path "/api/" with the endpoint "/dbget" first gives "/api//dbget" and then
    // "/api/dbget", so it does not matter whether the stored address ends in a slash. The pattern
    // is compiled once and kept.
    static const QRegularExpression slashes(QStringLiteral("/{2,}"));
    QString path = base.path(QUrl::FullyDecoded) + endpoint;
    path.replace(slashes, QStringLiteral("/"));
    // Starting from a copy keeps the scheme, host and port of the base. The path is read fully
    // decoded and set in decoded mode, so an encoded character such as a space or a percent sign
    // is not encoded twice.
    QUrl url(base);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// Reads one value from the application's settings. A key that was not stored yet yields an empty
// string, which callers treat as "not set". The codec must match the one in setSettingValue(), or
// non-ASCII text in an INI file would come back garbled.
QString settingValue(const QString &group, const QString &key)
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    return settings.value(key).toString();
}

// The value is written out at the latest when the local QSettings object is destroyed, so a later
// settingValue() call sees it.
void setSettingValue(const QString &group, const QString &key, const QString &value)
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    settings.setValue(key, value);
}

// Reads a network document into net (replacing its content); false with
// the reason in *error. A document that declares a document type is refused
// before any reader parses it (the reader expands the declaration before it
// reports it). A document whose root is not a network is refused before the
// network reads it (it would read as custom objects).
bool readNetworkDocument(Kavrela::Network *net, const QByteArray &data, QString *error)
{
    *error = Kavrela::documentTypeError(data);
    // An empty string means that no document type was found. From here on *error stays empty
    // unless one of the checks below fails, and error itself must not be null.
    if (!error->isEmpty())
        return false;
    // A stream reader moves forward only, so the look at the root element uses a reader of its own
    // and load() below gets a fresh one at the first byte.
    QXmlStreamReader probe(data);
    bool hasRoot = false;
    // Skips the XML declaration, comments and white space up to the root element. Malformed input
    // makes atEnd() true, so the loop ends with hasRoot false.
    while (!probe.atEnd()) {
        const QXmlStreamReader::TokenType token = probe.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::StartElement) {
            hasRoot = token == QXmlStreamReader::StartElement;
            break;
        }
    }
    // name() still refers to the root because the loop stopped on that token. The comparison is
    // case-sensitive.
    if (hasRoot && probe.name() != QLatin1String("Network")) {
        *error = NetEdit::tr("Not a network document: the root element is %1").arg(probe.name());
        return false;
    }
    QXmlStreamReader reader(data);
    if (!net->load(reader, false)) {
        *error = net->errorString();
        return false;
    }
    // Checked after load() so that a document broken before its root is reported with the parser's
    // own message; this text is left for input that load() accepted although it has no root.
    if (!hasRoot) {
        *error = NetEdit::tr("Not a network document: the document is empty");
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Copy

void NetEditPrivate::copyToClipboard(const QList<Kavrela::NetObject *> &objects)
{
    // With nothing to copy the function returns before it touches the clipboard, so the earlier
    // clipboard content survives an empty selection.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || objects.isEmpty() || !net)
        return;
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.setAutoFormatting(true);
    writer.setCodec("UTF-8");
    // The document is built in memory first; if saving fails, the clipboard keeps what it had.
    if (!net->save(writer, objects, false)) {
        emit q->logMessage(net->errorString(), QtWarningMsg);
        return;
    }
    // The clipboard takes ownership of the QMimeData object, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData(networkMimeType, data);
    clipboard->setMimeData(mime, QClipboard::Clipboard);
}

// Merges the scene selection and the tree selection into one list. An object selected in both
// places is written once, as collectForCopy() skips what is already listed.
void NetEdit::copySelection()
{
    QList<Kavrela::NetObject *> list;
    if (d->scene && d->net) {
        for (QGraphicsItem *item : d->scene->selectedItems())
            collectForCopy(list, d->net->item2object(item));
    }
    for (QTreeWidgetItem *item : d->objectsTree->selectedItems())
        collectForCopy(list, d->treeItemObjects.value(item));
    // Has to follow both loops, because an area is added just when everything it touches is in the
    // finished list.
    collectWalkingAreas(list, d->net);
    d->copyToClipboard(list);
}

void NetEdit::copyGranuleToClipboard()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // The cast checks the type at run time: action data that is empty or holds another kind of
    // object gives null, and nothing is copied.
    auto *granule = qobject_cast<Kavrela::Granule *>(action->data().value<QObject *>());
    if (!granule || !QGuiApplication::clipboard())
        return;
    QList<Kavrela::NetObject *> list;
    collectForCopy(list, granule);
    d->copyToClipboard(list);
}

// The one selected object, or null.
Kavrela::NetObject *NetEditPrivate::singleSelectedObject() const
{
    // With no selection or several objects the result is null, and the text copy functions then
    // leave the clipboard alone.
    const QList<Kavrela::NetObject *> objects = selectedObjects();
    return objects.size() == 1 ? objects.first() : nullptr;
}

// The projection service when the sending action asks for WGS84 output and
// the network has one; null for local metres.
Kavrela::GeoUtil *NetEditPrivate::textCopyProjection(QObject *sender) const
{
    // The choice rests on the visible text of the action, so a renamed or translated text must
    // still end in "WGS84"; otherwise the copy quietly falls back to local coordinates.
    auto *action = qobject_cast<QAction *>(sender);
    if (!action || !action->text().endsWith(QLatin1String("WGS84")))
        return nullptr;
    return projection(net);
}

void NetEditPrivate::copyPosition(QObject *sender, bool kml)
{
    Kavrela::NetObject *obj = singleSelectedObject();
    if (!obj || !QGuiApplication::clipboard())
        return;
    QPointF pos;
    // For other kinds of object pos stays at its null default, and the test that follows ends the
    // copy.
    if (qobject_cast<Kavrela::Node *>(obj) || qobject_cast<Kavrela::Detector *>(obj)
        || qobject_cast<Kavrela::DetectorGroup *>(obj) || qobject_cast<Kavrela::PtStop *>(obj)
        || qobject_cast<Kavrela::Stopline *>(obj))
        pos = obj->pos();
    if (pos.isNull())
        return;
    Kavrela::GeoUtil *geo = textCopyProjection(sender);
    // Eight decimals of a degree are about a millimetre on the ground, two decimals of a metre are
    // a centimetre.
    const int decimals = geo ? 8 : 2;
    if (geo)
        pos = geo->xyToGeo(pos);
    // A local position of (12.3, -4.5) becomes "POINT(12.30 -4.50)": fixed notation, so large
    // coordinates are not written with an exponent.
    const QString text = kml ? Kavrela::pointToKml2(decimals, pos, obj->objectName())
                             : QStringLiteral("POINT(%1 %2)")
                                   .arg(pos.x(), 0, 'f', decimals, QLatin1Char(' '))
                                   .arg(pos.y(), 0, 'f', decimals, QLatin1Char(' '));
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void NetEditPrivate::copyShape(QObject *sender, bool kml)
{
    Kavrela::NetObject *obj = singleSelectedObject();
    if (!obj || !QGuiApplication::clipboard())
        return;
    if (!qobject_cast<Kavrela::PolygonObject *>(obj) && !qobject_cast<Kavrela::WalkingArea *>(obj)
        && !qobject_cast<Kavrela::Node *>(obj) && !qobject_cast<Kavrela::PtStop *>(obj)
        && !qobject_cast<Kavrela::CrossWalk *>(obj) && !qobject_cast<Kavrela::Lane *>(obj)
        && !qobject_cast<Kavrela::Detector *>(obj))
        return;
    // A local value: the conversion to geographic coordinates below rewrites this shape in place
    // and leaves the object as it was.
    Kavrela::GeoShape shape = obj->shape();
    if (shape.isEmpty())
        return;
    Kavrela::GeoUtil *geo = textCopyProjection(sender);
    QString text;
    if (geo) {
        geo->xyToGeo(&shape);
        text = kml ? shape.toKmlPlacemark2(8, obj->objectName()) : shape.toWKT2(8);
    } else {
        text = kml ? shape.toKmlPlacemark(obj->objectName()) : shape.toWKT();
    }
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void NetEditPrivate::copySkeleton(QObject *sender, bool kml)
{
    Kavrela::NetObject *obj = singleSelectedObject();
    if (!obj || !QGuiApplication::clipboard())
        return;
    auto *action = qobject_cast<QAction *>(sender);
    // The same function serves several menu entries, which differ in their data string. An unknown
    // string, or a sender that is no action, leads to the plain skeleton.
    const QString data = action ? action->data().toString() : QString();
    Kavrela::GeoPolyline line;
    if (auto *lane = qobject_cast<Kavrela::Lane *>(obj)) {
        line = data == QLatin1String("full_skeleton") ? lane->fullSkeleton() : lane->skeleton();
    } else if (auto *edge = qobject_cast<Kavrela::Edge *>(obj)) {
        line = data == QLatin1String("carriageway") ? edge->carriagewaySkeleton() : edge->skeleton();
    } else if (qobject_cast<Kavrela::EdgeGroup *>(obj) || qobject_cast<Kavrela::Route *>(obj)
               || qobject_cast<Kavrela::Connection *>(obj) || qobject_cast<Kavrela::CrossWalk *>(obj)
               || qobject_cast<Kavrela::CompositeDetector *>(obj)) {
        line = obj->skeleton();
    } else if (auto *stopline = qobject_cast<Kavrela::Stopline *>(obj)) {
        line = Kavrela::GeoPolyline(stopline->line());
    }
    // Also ends the copy for object types that no branch above handles, since line is still empty
    // for them.
    if (line.isEmpty())
        return;
    Kavrela::GeoUtil *geo = textCopyProjection(sender);
    QString text;
    if (geo) {
        geo->xyToGeo(&line);
        text = kml ? line.toKmlPlacemark2(8, obj->objectName(), 0.0) : line.toWKT2(8);
    } else {
        text = kml ? line.toKmlPlacemark(obj->objectName(), 0.0) : line.toWKT();
    }
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// sender() answers for the object whose slot is running, so each of these slots asks for it here
// and passes it on to the private object.
void NetEdit::copyShapeAsWKT() { d->copyShape(sender(), false); }

void NetEdit::copyShapeAsKML() { d->copyShape(sender(), true); }

void NetEdit::copySkeletonAsWKT() { d->copySkeleton(sender(), false); }

void NetEdit::copySkeletonAsKML() { d->copySkeleton(sender(), true); }

void NetEdit::copyPosAsWKT() { d->copyPosition(sender(), false); }

void NetEdit::copyPosAsKML() { d->copyPosition(sender(), true); }

void NetEdit::clipboardDataChanged()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The paste actions may not exist yet when the clipboard changes, so both are checked before
    // use.
    if (!clipboard || !d->pasteAction || !d->pasteInplaceAction)
        return;
    const QMimeData *mime = clipboard->mimeData(QClipboard::Clipboard);
    // Just the presence of the format is tested, which is cheap enough for every clipboard change;
    // whether the document can be read is found out in paste().
    const bool on = mime && mime->hasFormat(networkMimeType);
    d->pasteAction->setEnabled(on);
    d->pasteInplaceAction->setEnabled(on);
}

// ---------------------------------------------------------------------------
// Paste

// Joins other into the edited network as one undo step, or at once without
// an undo stack. A command that could not keep its documents is not pushed.
void NetEditPrivate::joinNetwork(Kavrela::Network *other)
{
    if (!net || !other)
        return;
    // Must run before the command is built, so that the command sees the final controller numbers.
    // It changes other and leaves the edited network untouched.
    freeControllerNumbers(net, other);
    auto *cmd = new JoinNetCommand(q, other);
    if (undoStack) {
        if (!cmd->isComplete()) {
            delete cmd;
            emit q->logMessage(NetEdit::tr("The network could not be written to a temporary file: %1")
                                   .arg(net->errorString()),
                               QtCriticalMsg);
            return;
        }
        // push() takes ownership of the command and calls its redo() at once, so the join happens
        // here. The caller still owns other, and paste() deletes it right afterwards, so the
        // command must not depend on it later.
        undoStack->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
}

void NetEdit::paste()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!mime)
        return;
    const QByteArray data = mime->data(networkMimeType);
    if (data.isEmpty())
        return;
    // A network left from an earlier paste is dropped before the new one is read. Clearing the
    // pointer matters because several returns below would otherwise leave it dangling.
    delete d->pasteNetwork;
    d->pasteNetwork = nullptr;

    // The clipboard is read into a separate network, so a document that fails to load cannot
    // disturb the edited one.
    auto *pasted = new Kavrela::Network;
    QString error;
    if (!readNetworkDocument(pasted, data, &error)) {
        emit logMessage(error, QtWarningMsg);
        delete pasted;
        return;
    }
    // The first test matters when there is no sender: a null sender would otherwise equal a null
    // pasteInplaceAction. An in-place paste keeps the copied coordinates and needs no preview.
    if (sender() && sender() == d->pasteInplaceAction) {
        d->joinNetwork(pasted);
        delete pasted;
        return;
    }
    // The rectangle comes from the pasted document itself, in its model coordinates. Without one
    // there is nothing to hang on the pointer, so the paste ends here.
    const QRectF bound = Kavrela::rectFromString(pasted->property("bound").toString());
    if (bound.isNull()) {
        delete pasted;
        return;
    }
    // Uses the projection of the pasted network, not that of the edited one, because the bound and
    // the objects are in the pasted network's coordinates.
    Kavrela::GeoUtil *geo = projection(pasted);
    const QRectF sceneBound = geo ? geo->xyToGeo(bound) : bound;

    // The running mode is ended before the new state is set, so that its cleanup cannot touch the
    // network and the preview of this paste.
    d->finishMode();
    d->pasteNetwork = pasted;
    d->setMode(18);
    // Qt stacks override cursors, so this call needs one matching restoreOverrideCursor() when the
    // paste ends.
    QApplication::setOverrideCursor(
        QCursor(QPixmap(QStringLiteral(":/kavrelga/cursors/paste_cursor.png")), 0, 0));

    // The outline of the pasted objects: the bounding rectangle, the centre
    // lines of the edge groups and of the edges outside groups, and a small
    // square at each junction, all in scene coordinates.
    auto *preview = new QGraphicsRectItem(sceneBound);
    QPen dotted(Qt::DotLine);
    // A cosmetic pen keeps its width in pixels at every zoom, which matters here as a scene unit
    // can be a whole degree.
    dotted.setCosmetic(true);
    preview->setPen(dotted);
    preview->setBrush(Qt::NoBrush);
    QPen solid(Qt::SolidLine);
    solid.setCosmetic(true);
    solid.setWidth(2);
    for (QObject *child : pasted->children()) {
        auto *obj = qobject_cast<Kavrela::NetObject *>(child);
        if (!obj)
            continue;
        auto *edge = qobject_cast<Kavrela::Edge *>(obj);
        if ((edge && !edge->group()) || qobject_cast<Kavrela::EdgeGroup *>(obj)) {
            // The lines are children of the preview rectangle, so they move with it and are
            // deleted with it. They are built at their original scene coordinates while the
            // rectangle still sits at (0, 0).
            auto *path = new QGraphicsPathItem(scenePath(geo, obj->skeleton()), preview);
            path->setPen(solid);
        } else if (qobject_cast<Kavrela::Node *>(obj)) {
            auto *square = new QGraphicsRectItem(QRectF(-5, -5, 10, 10), preview);
            square->setPen(solid);
            // The square stays 10 by 10 pixels at any zoom, centred on the junction, because its
            // size is not scaled while its position still is.
            square->setFlag(QGraphicsItem::ItemIgnoresTransformations);
            square->setZValue(1.0);
            square->setPos(toScene(geo, obj->pos()));
        }
    }
    if (d->scene)
        d->scene->addItem(preview);
    d->pastePreview = preview;
    QPointF pointer;
    if (d->view)
        pointer = d->view->mapToScene(d->view->viewport()->mapFromGlobal(QCursor::pos()));
    // The rectangle keeps its original coordinates and just pos() changes, so that bottomLeft()
    // lands on the pointer. A bound at (100, 200) of 40 by 30 has its bottomLeft() at (100, 230);
    // with the pointer at (500, 600), pos() becomes (400, 370).
    preview->setPos(pointer - sceneBound.bottomLeft());
}

// Repeats the placement rule of paste(), and the two must stay the same or the outline would jump
// on the first move. Without a preview it does nothing.
void NetEditPrivate::pastePreviewMoved(const QPointF &scenePos)
{
    auto *preview = qgraphicsitem_cast<QGraphicsRectItem *>(pastePreview);
    if (preview)
        preview->setPos(scenePos - preview->rect().bottomLeft());
}

void NetEditPrivate::pasteClicked(const QPointF &scenePos)
{
    auto *preview = qgraphicsitem_cast<QGraphicsRectItem *>(pastePreview);
    if (!preview || !pasteNetwork)
        return;
    // The placement is where the click is, also when no pointer move came
    // before it.
    pastePreviewMoved(scenePos);

    const QRectF bound = Kavrela::rectFromString(pasteNetwork->property("bound").toString());
    Kavrela::GeoUtil *geo = projection(pasteNetwork);
    const QRectF sceneBound = geo ? geo->xyToGeo(bound) : bound;
    // Both corners are converted to model coordinates before they are subtracted, because a
    // distance in degrees has no fixed length in metres. Without a projection, pos() of (400, 370)
    // and a top left corner of (100, 200) give (500, 570) minus (100, 200), so the offset is (400,
    // 370) again.
    const QPointF offset = toModel(geo, preview->pos() + preview->rect().topLeft())
                           - toModel(geo, sceneBound.topLeft());
    if (!offset.isNull()) {
        for (QObject *child : pasteNetwork->children()) {
            if (auto *node = qobject_cast<Kavrela::Node *>(child)) {
                node->setPos(node->pos() + offset);
                // Emergency detectors under a junction carry positions of their own, so they get
                // the same offset as the junction.
                for (Kavrela::EmergencyDetector *det : node->findChildren<Kavrela::EmergencyDetector *>())
                    det->setPos(det->pos() + offset);
            } else if (auto *taz = qobject_cast<Kavrela::Taz *>(child)) {
                taz->setPos(taz->pos() + offset);
            } else if (auto *polygon = qobject_cast<Kavrela::PolygonObject *>(child)) {
                polygon->translate(offset);
            } else if (auto *edge = qobject_cast<Kavrela::Edge *>(child)) {
                // Edges, and the groups below, that report an automatic skeleton are skipped; just
                // the fixed skeletons take the offset.
                if (!edge->autoSkeleton())
                    edge->translate(offset);
            } else if (auto *group = qobject_cast<Kavrela::EdgeGroup *>(child)) {
                if (!group->autoSkeleton())
                    group->translate(offset);
            }
        }
    }
    // The join comes after the shift, so the objects arrive at their final place. finishMode()
    // follows last, since the preview and pasteNetwork are in use until then.
    joinNetwork(pasteNetwork);
    finishMode();
}

// ---------------------------------------------------------------------------
// Downloads

// Loads a downloaded document into the network: replacing it, or joined
// into it. The document is read into a network of its own first; one that
// does not load changes and records nothing. With an undo stack the load is
// one undo step whose outline becomes (or joins) the view's enabled area;
// without one, true tells that the load succeeded.
bool NetEditPrivate::loadDownloaded(const QByteArray &data, const QPainterPath &outline, bool join)
{
    if (!net)
        return false;
    {
        // The trial network lives in its own block, so it is freed before the real load starts and
        // two copies of a large document are not held longer than needed.
        Kavrela::Network trial;
        QString error;
        if (!readNetworkDocument(&trial, data, &error)) {
            emit q->logMessage(error, QtCriticalMsg);
            return false;
        }
    }
    if (undoStack) {
        auto *cmd = new DownloadNetCommand(q, outline, join, data);
        if (!cmd->isComplete()) {
            delete cmd;
            emit q->logMessage(NetEdit::tr("The network could not be written to a temporary file: %1")
                                   .arg(net->errorString()),
                               QtCriticalMsg);
            return false;
        }
        undoStack->push(cmd);
        // Here true says that the step was pushed; the load itself ran inside push().
        return true;
    }
    // Without a stack the load follows the sequence the editor asks for: beforeLoad(), load,
    // objectAdded() for the children, afterLoad(). A failed load skips the children but still
    // reaches afterLoad().
    q->beforeLoad();
    QXmlStreamReader reader(data);
    const bool ok = net->load(reader, join);
    if (ok) {
        for (QObject *child : net->children())
            if (auto *obj = qobject_cast<Kavrela::NetObject *>(child))
                q->objectAdded(obj);
        net->setChanged(true);
    } else {
        emit q->logMessage(net->errorString(), QtCriticalMsg);
    }
    q->afterLoad();
    return ok;
}

// The method is called by name, so this code need not know the view's class. The name must match
// an invokable method that takes one QPainterPath; a misspelt one compiles and fails just at run
// time.
void NetEditPrivate::setViewEnabledPath(const char *method, const QPainterPath &path)
{
    if (view)
        QMetaObject::invokeMethod(view, method, Qt::AutoConnection, Q_ARG(QPainterPath, path));
}

void NetEdit::downloadNetworkForArea(QRectF area, bool join)
{
    // Puts the corners in order, so that left and top are the minima: an area with x 37.7 and
    // width -0.2 is sent as min_lng 37.5 and max_lng 37.7.
    const QRectF r = area.normalized();
    KavrelHttpClient client(d->view);
    const QUrl base = d->getQRXUrl();
    if (base.isEmpty())
        return;
    QUrl url = databaseUrl(base, QStringLiteral("/dbget"));
    QUrlQuery query;
    // The explicit format is needed: QString::number() defaults to six significant digits, which
    // would turn 37.123456 into 37.1235 and shift the border by metres.
    query.addQueryItem(QStringLiteral("min_lng"), QString::number(r.left(), 'f', 8));
    query.addQueryItem(QStringLiteral("min_lat"), QString::number(r.top(), 'f', 8));
    query.addQueryItem(QStringLiteral("max_lng"), QString::number(r.right(), 'f', 8));
    query.addQueryItem(QStringLiteral("max_lat"), QString::number(r.bottom(), 'f', 8));
    url.setQuery(query);
    // Just a result of 1 counts as success; with any other the network stays as it was.
    if (client.download(url) != 1)
        return;
    QPainterPath outline;
    outline.addRect(area);
    // With an undo stack the command looks after the enabled area, so that undo can restore it.
    // The view is set directly just when there is no command to do it.
    const bool undoable = d->undoStack != nullptr;
    if (d->loadDownloaded(client.replyData, outline, join) && !undoable)
        d->setViewEnabledPath(join ? "uniteEnabledPath" : "setEnabledPath", outline);
}

void NetEdit::downloadGranule(QString tl_id)
{
    KavrelHttpClient client(d->view);
    const QUrl base = d->getQRXUrl();
    if (base.isEmpty())
        return;
    QUrl url = databaseUrl(base, QStringLiteral("/granule"));
    // The caller's text is one value, every reserved character encoded.
    QUrlQuery query;
    // QUrlQuery leaves a plus sign as it is, and many servers read that as a space. Encoded
    // beforehand, "1+2" travels as "1%2B2" and arrives unchanged.
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(tl_id)));
    url.setQuery(query);
    if (client.download(url) != 1)
        return;
    // A granule comes without an area, so an empty path is passed on. The load replaces the
    // network, as join is false.
    if (d->loadDownloaded(client.replyData, QPainterPath(), false))
        d->setViewEnabledPath("setEnabledPath", QPainterPath());
}

void NetEdit::downloadNetworkFromWarden()
{
    const QString key = QStringLiteral("url");
    const QString group = QStringLiteral("warden_web");
    // uploadNetworkToWarden() uses the same group and key, so an address entered for one direction
    // is offered for the other.
    const QString stored = settingValue(group, key);
    bool ok = false;
    const QString answer = QInputDialog::getText(d->view, tr("Download network"), tr("download address:"),
                                                 QLineEdit::Normal, stored, &ok);
    if (!ok)
        return;
    if (answer != stored)
        setSettingValue(group, key, answer);
    // A path typed by the user is dropped and the fixed one takes its place, while the settings
    // keep the text as it was typed.
    const QUrl address(QUrl(answer).toString(QUrl::RemovePath) + QStringLiteral("/get_net"));
    KavrelHttpClient client(d->view);
    if (client.download(address) != 1)
        return;
    d->loadDownloaded(client.replyData, QPainterPath(), false);
}

// ---------------------------------------------------------------------------
// Uploads

QUrl NetEditPrivate::getQRXUrl()
{
    // Returns the stored server address, or asks for one when none is stored. The result is empty
    // when the user declines or cancels, and each caller stops on that. It can open dialogs, so it
    // blocks until they are answered.
    const QString group = QStringLiteral("QRX");
    const QString key = QStringLiteral("url");
    QUrl url(settingValue(group, key));
    if (url.isEmpty()) {
        const QString title = QCoreApplication::applicationName();
        const auto answer = QMessageBox::question(
            view, title,
            NetEdit::tr("Address of server for exchange with database is not set. "
                        "Do you want to define it now?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::No) {
            url = QUrl(QInputDialog::getText(view, title, QStringLiteral("URL:"), QLineEdit::Normal,
                                             QString()));
            // Just a non-empty address is stored, so after a cancelled dialog the question comes
            // again next time.
            if (!url.isEmpty())
                setSettingValue(group, key, url.toString());
        }
    }
    return url;
}

// Sends the data and then takes over the ids that the server returns. The network changes just
// when the upload succeeds and the reply parses as JSON.
void NetEditPrivate::uploadData(const QByteArray &data)
{
    const QUrl base = getQRXUrl();
    if (base.isEmpty() || !net)
        return;
    const QUrl url = databaseUrl(base, QStringLiteral("/dbput"));
    KavrelHttpClient client(view);
    if (client.upload(url, data) != 1)
        return;
    QJsonParseError error;
    const QJsonDocument reply = QJsonDocument::fromJson(client.replyData, &error);
    if (error.error != QJsonParseError::NoError) {
        emit q->logMessage(NetEdit::tr("JSON parse error at offset %1: %2")
                               .arg(error.offset)
                               .arg(error.errorString()),
                           QtCriticalMsg);
        return;
    }
    // A reply that is valid JSON but no object, such as an array, counts as an empty map, so no
    // row of the tree is refreshed.
    const QVariantMap ids = reply.isObject() ? reply.object().toVariantMap() : QVariantMap();
    if (!net->updateIds(ids)) {
        emit q->logMessage(net->errorString(), QtCriticalMsg);
        return;
    }
    // The map's values are the new ids, so this has to follow updateIds(): an entry with the value
    // 120 refreshes the row of the object that now has id 120.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        updateObjectNameInTree(net->findObject(it.value().toInt()));
}

void NetEdit::uploadNetworkToWarden()
{
    const QString key = QStringLiteral("url");
    const QString group = QStringLiteral("warden_web");
    const QString stored = settingValue(group, key);
    const QString text = QInputDialog::getText(d->view, tr("Upload network"), tr("upload address:"),
                                               QLineEdit::Normal, stored);
    // A cancelled dialog returns a null string, which takes the place of the ok flag used in the
    // download.
    if (text.isNull())
        return;
    if (text != stored)
        setSettingValue(group, key, text);
    const QUrl target(QUrl(text).toString(QUrl::RemovePath) + QStringLiteral("/put_net"));
    if (!d->net)
        return;
    // Nothing is saved to a file here: the changed flag stays as it is.
    QByteArray document;
    QXmlStreamWriter writer(&document);
    writer.setAutoFormatting(true);
    writer.setCodec("UTF-8");
    if (!d->net->save(writer, false, false)) {
        emit logMessage(d->net->errorString(), QtCriticalMsg);
        return;
    }
    KavrelHttpClient client(d->view);
    // The result and the reply are not used here, so unlike uploadData() this leaves the ids and
    // the object tree unchanged.
    client.upload(target, document);
}

} // namespace Kavrelga
