// Pasting network data: the placement with the pointer (mode 18), in place,
// and the undo of the join.
#include "exchangefixture.h"
#include "genericgraphicsitem.h"
#include "undoexactness.h"

#include "control/granule.h"
#include "control/taz.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "model/polygonobject.h"
#include "road/crosswalk.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include "hostileprologs.h"
#include "testregistry.h"

#include <QAction>
#include <QClipboard>
#include <QGraphicsRectItem>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QUndoStack>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;
using Exchange::Editor;

namespace {

// The application owns the clipboard object, so callers use the pointer without deleting it. What
// one test puts there stays for the next one unless it is cleared.
QClipboard *clipboard() { return QGuiApplication::clipboard(); }

// Plain pointers to the originals in the editor's network. They own nothing and are good only as
// long as the Editor passed to buildAndSelect() lives and its originals are not replaced.
struct Objects
{
    Node *a, *b, *c, *d;
    Edge *autoEdge, *handEdge;
    Taz *zone;
    PolygonObject *poly;
};

// Two edges, one with a hand-drawn course, a zone and a polygon, all
// selected.
Objects buildAndSelect(Editor &e)
{
    Objects o;
    o.a = e.addNode(QPointF(0, 0), "a");
    o.b = e.addNode(QPointF(100, 0), "b");
    o.c = e.addNode(QPointF(0, 50), "c");
    o.d = e.addNode(QPointF(100, 50), "d");
    o.autoEdge = e.addEdge(o.a, o.b, "auto");
    o.handEdge = e.addEdge(o.c, o.d, "hand");
    // The middle point (50, 60) lies off the straight line from c to d, so a course recomputed
    // from the end nodes would differ from this one. placement() relies on that to see whether a
    // paste keeps the drawn course.
    o.handEdge->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 50}, {50, 60}, {100, 50}}));
    o.zone = new Taz(nullptr);
    o.zone->setObjectName("zone");
    o.zone->setPos(QPointF(50, 25));
    e.net->addItem(o.zone, 0);
    o.poly = new PolygonObject(nullptr);
    o.poly->setObjectName("poly");
    GeoShape shape;
    shape << QPointF(10, 10) << QPointF(20, 10) << QPointF(20, 20);
    o.poly->setShape(shape);
    e.net->addItem(o.poly, 0);
    // Selection is a state of the graphics item, not of the object, so it goes through
    // object2item(). An object without an item is passed over and stays unselected.
    for (NetObject *obj : QList<NetObject *>{o.a, o.b, o.c, o.d, o.autoEdge, o.handEdge, o.zone, o.poly})
        if (GenericGraphicsItem *item = e.net->object2item(obj))
            item->setSelected(true);
    return o;
}

// The pasted twin of a named object: the other object of that name and class.
template <class T> T *twin(Editor &e, T *original)
{
    // The original is excluded by its address, not its position, so a twin lying exactly on its
    // original is still found. The name must be unique among the originals of the class, otherwise
    // another original could be returned. The result is null when no twin exists.
    for (T *obj : e.net->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly))
        if (obj != original && obj->objectName() == original->objectName())
            return obj;
    return nullptr;
}

QList<QGraphicsRectItem *> previews(QGraphicsScene &scene)
{
    // The outline is recognised by its look: a rectangle item without a parent, drawn with a
    // dotted pen. Giving the editor's outline another pen or a parent item would make this list
    // empty and break the counts in the tests.
    QList<QGraphicsRectItem *> result;
    for (QGraphicsItem *item : scene.items())
        if (auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(item))
            if (!rect->parentItem() && rect->pen().style() == Qt::DotLine)
                result << rect;
    return result;
}

// The cast gives null both when no outline is pending and when the item is not a rectangle, so
// callers check the result before using it.
QGraphicsRectItem *preview(Editor &e) { return qgraphicsitem_cast<QGraphicsRectItem *>(e.d->pastePreview); }

void compareNear(const QPointF &actual, const QPointF &expected, double tolerance, const char *what)
{
    // The tolerance applies to x and y separately. A failed check returns from this helper alone
    // and the calling test runs on, so several mismatches can be reported by one run. Nine
    // decimals keep differences near the tolerance of 1e-7 readable.
    QVERIFY2(qAbs(actual.x() - expected.x()) <= tolerance && qAbs(actual.y() - expected.y()) <= tolerance,
             qPrintable(QStringLiteral("%1: (%2, %3) instead of (%4, %5)")
                            .arg(QLatin1String(what))
                            .arg(actual.x(), 0, 'f', 9)
                            .arg(actual.y(), 0, 'f', 9)
                            .arg(expected.x(), 0, 'f', 9)
                            .arg(expected.y(), 0, 'f', 9)));
}

// Both paste actions with data on the clipboard, which they refuse: the
// network, the undo stack and the mode stay as they were, and each action
// logs one message, which *log receives.
void pasteRefused(const QByteArray &data, QList<QPair<QString, QtMsgType>> *log)
{
    Editor e;
    e.addNode(QPointF(5, 5));
    QUndoStack *stack = e.edit->createUndoStack();
    // setMimeData() hands the object over to the clipboard, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/kavrel"), data);
    clipboard()->setMimeData(mime);
    const QByteArray before = e.document();
    e.d->pasteInplaceAction->trigger();
    e.d->pasteAction->trigger();
    // A failed check leaves the function before *log is assigned. Callers therefore ask
    // QTest::currentTestFailed() first and read entries of the log only after that.
    QCOMPARE(e.document(), before);
    QCOMPARE(stack->count(), 0);
    QCOMPARE(e.d->mode, 0);
    QCOMPARE(e.log.size(), 2);
    *log = e.log;
}

} // namespace

// The tests fill the clipboard either with copySelection or with hand-made data of type
// text/kavrel, then trigger the paste actions and look at the private state in e.d. Whether a
// network changed is judged by comparing its serialised document before and after. With an undo
// stack, UndoExactness::Check wraps the paste so that undo and redo can be compared too.
class PasteTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so no row can
    // pass on the data that an earlier one copied.
    void init() { clipboard()->clear(); }

    // The rows vary the distance, the presence of an undo stack and the way the click arrives.
    // With the shift (0, 0) the copies cover their originals, so that row shows that a paste
    // without any movement still adds new objects.
    void placement_data()
    {
        QTest::addColumn<QPointF>("shift"); // of the click from the outline's bottom-left, scene units
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("sceneClick"); // through the editor's scene press handler
        QTest::newRow("moved") << QPointF(30, 40) << false << false;
        QTest::newRow("moved, with undo stack") << QPointF(-12.5, 7.25) << true << false;
        QTest::newRow("where the outline is") << QPointF(0, 0) << false << false;
        QTest::newRow("scene click") << QPointF(3, -4) << true << true;
    }

    void placement()
    {
        QFETCH(QPointF, shift);
        QFETCH(bool, undo);
        QFETCH(bool, sceneClick);
        Editor e;
        QUndoStack *stack = undo ? e.edit->createUndoStack() : nullptr;
        const Objects o = buildAndSelect(e);
        QMetaObject::invokeMethod(e.edit, "copySelection");
        QVERIFY(e.d->pasteAction->isEnabled());
        // Everything built was selected and copied, so the paste has to double this number. The
        // check against 2 * before also notices objects that were pasted twice or left out.
        const int before = e.net->findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly).size();

        // The check is constructed before the paste, with the network as it was, and its step()
        // and verify() are used only when there is a stack.
        UndoExactness::Check check(e.net, stack);
        // The test macros inside this lambda return from the lambda, not from placement(). That is
        // why currentTestFailed() is asked after the call, before the pasted objects are looked
        // up.
        auto placeAndClick = [&] {
            e.d->pasteAction->trigger();
            QCOMPARE(e.d->mode, 18);
            QVERIFY(e.d->pasteNetwork);
            QGraphicsRectItem *rect = preview(e);
            QVERIFY(rect);
            QCOMPARE(previews(e.scene).size(), 1);
            // The outline's bottom-left follows the pointer.
            const QPointF target = rect->rect().bottomLeft() + shift;
            // The move changes the item's pos() and leaves its rect() alone, so the place on the
            // scene is the sum of both. With the shift (30, 40) pos() must become (30, 40). Qt's
            // bottomLeft() of a normalised rectangle is the corner with the smallest x and the
            // largest y.
            e.d->pastePreviewMoved(target);
            QCOMPARE(rect->pos() + rect->rect().bottomLeft(), target);
            // Both ways must end in the same placement. The handler is called by name through the
            // meta-object system; if that call did not arrive, mode 18 would remain and the mode
            // check below would fail.
            if (sceneClick)
                QMetaObject::invokeMethod(e.edit, "sceneMousePressed", Q_ARG(int, Qt::LeftButton),
                                          Q_ARG(QPointF, target));
            else
                e.d->pasteClicked(target);
        };
        if (stack)
            check.step(placeAndClick);
        else
            placeAndClick();
        if (QTest::currentTestFailed())
            return;
        // The click must end the mode and release the pasted network and the outline. The scene is
        // searched as well, because a null pastePreview alone would not reveal a rectangle left
        // behind in it.
        QCOMPARE(e.d->mode, 0);
        QVERIFY(!e.d->pasteNetwork);
        QVERIFY(!e.d->pastePreview);
        QCOMPARE(previews(e.scene).size(), 0);
        QCOMPARE(e.net->findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly).size(), 2 * before);

        // Without projection the scene is in metres: the offset is the shift.
        const QPointF offset = shift;
        // For the shift (30, 40), node c at (0, 50) must have a twin at (30, 90), and node b at
        // (100, 0) one at (130, 40).
        for (Node *n : {o.a, o.b, o.c, o.d}) {
            Node *p = twin(e, n);
            QVERIFY(p);
            compareNear(p->pos(), n->pos() + offset, 1e-6, "node");
        }
        compareNear(twin(e, o.zone)->pos(), o.zone->pos() + offset, 1e-6, "zone");
        const GeoShape shape = twin(e, o.poly)->shape();
        QCOMPARE(shape.size(), o.poly->shape().size());
        // A polygon keeps its place in its points, so they are compared one by one: (10, 10)
        // becomes (40, 50) with the shift (30, 40).
        for (int i = 0; i < shape.size(); ++i)
            compareNear(shape.at(i), o.poly->shape().at(i) + offset, 1e-6, "polygon");
        Edge *hand = twin(e, o.handEdge);
        // The pasted edge must still count as hand-drawn, with its three points moved along. The
        // middle point (50, 60) goes to (80, 100) for the shift (30, 40).
        QVERIFY(!hand->autoSkeleton());
        QCOMPARE(hand->skeleton().size(), 3);
        for (int i = 0; i < 3; ++i)
            compareNear(hand->skeleton().points().at(i), o.handEdge->skeleton().points().at(i) + offset, 1e-6,
                        "hand-drawn skeleton");
        Edge *autoEdge = twin(e, o.autoEdge);
        // An automatic course follows its end nodes, so it is compared with the pasted nodes
        // instead of the shifted original. When the shift is not zero, this also shows that the
        // edge is attached to the twins of a and b and not to the originals.
        QVERIFY(autoEdge->autoSkeleton());
        compareNear(autoEdge->skeleton().points().first(), twin(e, o.a)->pos(), 1e-9, "automatic skeleton");
        compareNear(autoEdge->skeleton().points().last(), twin(e, o.b)->pos(), 1e-9, "automatic skeleton");

        if (stack) {
            // Undo, redo, undo alternate between the two documents with the
            // same ids.
            check.verify();
        }
    }

    void placementProjected()
    {
        Editor e;
        QVERIFY(e.loadSample());
        // The test makes sense only for a network whose scene coordinates differ from its own, so
        // this condition is checked first.
        QVERIFY(e.net->needCoordTransform() || isProjected(e.net->geoUtil()));
        Node *n2 = e.find<Node>(2);
        Node *n24 = e.find<Node>(24);
        Taz *zone = e.find<Taz>(138);
        // twin() searches by name, so the two nodes get distinct names before they are copied.
        n2->setObjectName(QStringLiteral("n2"));
        n24->setObjectName(QStringLiteral("n24"));
        for (NetObject *obj : QList<NetObject *>{n2, n24, zone})
            e.net->object2item(obj)->setSelected(true);
        QMetaObject::invokeMethod(e.edit, "copySelection");
        e.d->pasteAction->trigger();
        QGraphicsRectItem *rect = preview(e);
        QVERIFY(rect);
        const QPointF delta(0.0011, 0.0007); // degrees
        // The click comes without a pointer move before it, so the place must be taken from the
        // clicked point itself and not from an earlier position of the outline.
        e.d->pasteClicked(rect->rect().bottomLeft() + delta);

        GeoUtil *geo = e.net->geoUtil();
        const QPointF offset = twin(e, n2)->pos() - n2->pos();
        // This catches a shift in degrees added directly to network coordinates: 0.0011 + 0.0007
        // gives a length of 0.0018, far below 50.
        QVERIFY(offset.manhattanLength() > 50);
        // The offset of the first node must hold for the other objects too, so that the copy keeps
        // its shape in network coordinates.
        compareNear(twin(e, n24)->pos() - n24->pos(), offset, 1e-6, "second node");
        compareNear(twin(e, zone)->pos() - zone->pos(), offset, 1e-6, "zone");
        // On the scene the pasted node lies where the pointer moved it.
        compareNear(geo->xyToGeo(twin(e, n2)->pos()), geo->xyToGeo(n2->pos()) + delta, 1e-7, "scene position");
    }

    void pasteTwiceLeavesOnePlacement()
    {
        Editor e;
        buildAndSelect(e);
        QMetaObject::invokeMethod(e.edit, "copySelection");
        e.d->pasteAction->trigger();
        // A QPointer turns null when its object is destroyed. The check after the second trigger
        // thus shows that the first pasted network is already gone when the action returns.
        QPointer<Network> first = e.d->pasteNetwork;
        e.d->pasteAction->trigger();
        QVERIFY(!first);
        QVERIFY(e.d->pasteNetwork);
        QCOMPARE(e.d->mode, 18);
        QCOMPARE(previews(e.scene).size(), 1);
        // The one outline left must be the one the editor now holds, not a leftover of the first
        // placement.
        QVERIFY(previews(e.scene).first() == e.d->pastePreview);
        // Ending the mode drops the placement without a join.
        const QByteArray doc = e.document();
        e.d->finishMode();
        QCOMPARE(previews(e.scene).size(), 0);
        QVERIFY(!e.d->pasteNetwork);
        QCOMPARE(e.document(), doc);
    }

    // The editor goes while a placement is pending: the pasted network and
    // the outline go with it (the leak check would report them).
    void pendingPlacementAtDestruction()
    {
        Editor e;
        buildAndSelect(e);
        QMetaObject::invokeMethod(e.edit, "copySelection");
        e.d->pasteAction->trigger();
        QVERIFY(e.d->pasteNetwork);
        QCOMPARE(previews(e.scene).size(), 1);
        // The scene outlives the view here, so an outline left in it would still be counted below.
        // The fixture's pointer is set to null because it would otherwise point to the deleted
        // view.
        delete e.view;
        e.view = nullptr;
        QCOMPARE(previews(e.scene).size(), 0);
    }

    void pasteInplaceWithoutBound()
    {
        Editor e;
        e.addNode(QPointF(5, 5), "here");
        // A whole-network document: no bound on its root.
        Editor other;
        other.addNode(QPointF(70, 80), "pasted");
        const QByteArray doc = other.document();
        // This secures the premise of the test: if whole documents began to carry a bound, the
        // refused placement below would no longer be the case under test.
        QVERIFY(!doc.contains("bound="));
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("text/kavrel"), doc);
        clipboard()->setMimeData(mime);
        QVERIFY(e.d->pasteInplaceAction->isEnabled());

        // The placement needs the outline: nothing happens.
        const QByteArray before = e.document();
        e.d->pasteAction->trigger();
        QCOMPARE(e.d->mode, 0);
        QCOMPARE(e.document(), before);

        // The stack is created after the refused placement, so its single command can come only
        // from pasting in place. The 18 below is the id of an undo command and not the editor mode
        // of the same number.
        QUndoStack *stack = e.edit->createUndoStack();
        e.d->pasteInplaceAction->trigger();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->command(0)->id(), 18);
        QCOMPARE(stack->command(0)->text(), QStringLiteral("Join networks"));
        Node *pasted = e.net->findChild<Node *>(QStringLiteral("pasted"));
        QVERIFY(pasted);
        QCOMPARE(pasted->pos(), QPointF(70, 80));
        // The object tree lists the joined node, also after undo and redo.
        QVERIFY(e.d->objectItems.contains(pasted));
        // After undo and redo the nodes are looked up by name again. The pointer taken before is
        // not used, so the test holds even if the steps create new objects.
        stack->undo();
        QVERIFY(!e.net->findChild<Node *>(QStringLiteral("pasted")));
        QVERIFY(e.d->objectItems.contains(e.net->findChild<Node *>(QStringLiteral("here"))));
        stack->redo();
        QVERIFY(e.d->objectItems.contains(e.net->findChild<Node *>(QStringLiteral("pasted"))));
    }

    void pasteWithoutTemporaryFiles()
    {
        Editor e;
        buildAndSelect(e);
        QMetaObject::invokeMethod(e.edit, "copySelection");
        QUndoStack *stack = e.edit->createUndoStack();
        const QByteArray before = e.document();
        // qgetenv() gives a null array for a variable that is not set, which differs from one set
        // to an empty value. The restore below uses this to unset the variable or to set the old
        // value.
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/proc"); // a directory where no file can be made
        e.d->pasteInplaceAction->trigger();
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        // The checks stand after the restore because a failing one returns at once and would leave
        // the useless directory in force for the later tests of the process.
        QCOMPARE(stack->count(), 0);
        QCOMPARE(e.document(), before);
        QCOMPARE(e.log.size(), 1);
        QCOMPARE(e.log.at(0).second, QtCriticalMsg);
    }

    // The documents with a Network root carry a bound, so pasteAction cannot turn them down merely
    // for lack of an outline, the case of pasteInplaceWithoutBound().
    void unreadableClipboard_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not xml <<<");
        QTest::newRow("foreign root") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
        // One entity referenced many times would fill the memory.
        QByteArray references;
        // Each reference stands for 4000 characters, so 2000 of them expand to 8 million
        // characters from a document of roughly ten kilobytes.
        for (int i = 0; i < 2000; ++i)
            references += "&e;";
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \"" + QByteArray(4000, 'x')
                          + "\">]>\n<Network version=\"0.11\" bound=\"0,0 1,1\">\n<PointObject id=\"1\" "
                            "pos=\"0.5,0.5\" note=\"" + references + "\"/>\n</Network>\n");
        // The root's own attribute, whose expansion would pass a gigabyte:
        // nothing may read the root before the declaration is refused.
        QTest::newRow("document type, references in the root")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \"" + QByteArray(4000, 'x')
                          + "\">]>\n<Network version=\"0.11\" bound=\"0,0 1,1\" name=\""
                          + QByteArray("&e;").repeated(270000) + "\"/>\n");
        // A name no save could write is refused as a document's would be.
        QTest::newRow("control character in a name")
            << QByteArray("<?xml version=\"1.0\"?>\n<Network version=\"0.11\" bound=\"0,0 1,1\">\n"
                          "<PointObject id=\"1\" name=\"a&#9;b\" pos=\"0.5,0.5\"/>\n</Network>\n");
    }

    // A document type declaration is refused in the clipboard's bytes,
    // before any reader parses (and expands) it, wherever it stands and in
    // every encoding the reader takes, with the place where it begins.
    void hostileDocumentTypeInClipboard_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const auto documents = KavTest::hostileDocuments(
            "Network", "<Network version=\"0.11\" bound=\"0,0 1,1\">", "</Network>");
        // The expected message is built from the line and column that come with the document, so a
        // refusal reported at another place fails.
        for (const KavTest::HostileDocument &d : documents)
            QTest::newRow(d.name) << d.bytes
                                  << QStringLiteral("Error xml row %1, column %2: a network document "
                                                    "has no document type declaration (DTD)")
                                         .arg(d.line)
                                         .arg(d.column);
    }
    void hostileDocumentTypeInClipboard()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QList<QPair<QString, QtMsgType>> log;
        pasteRefused(data, &log);
        if (QTest::currentTestFailed())
            return;
        // pasteRefused() has made sure that there are two entries, one for each action. Both must
        // carry the same full text, and as warnings, whereas a refused download is logged as
        // critical.
        for (const auto &entry : qAsConst(log)) {
            QCOMPARE(entry.first, message);
            QCOMPARE(entry.second, QtWarningMsg);
        }
    }

    void unreadableClipboard()
    {
        QFETCH(QByteArray, data);
        QList<QPair<QString, QtMsgType>> log;
        pasteRefused(data, &log);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(log.at(0).second, QtWarningMsg);
        QVERIFY(!log.at(0).first.isEmpty());
        // The start of the message holds a row and a column that differ between the documents, so
        // only its end is compared here; hostileDocumentTypeInClipboard() compares the whole text.
        if (data.contains("<!DOCTYPE"))
            QVERIFY2(log.at(0).first.endsWith(
                         "a network document has no document type declaration (DTD)"),
                     qPrintable(log.at(0).first));
        // The reference &#9; stands for a tab, and written this way it survives the normalisation
        // of attribute values. The object is on the third line of that document, hence row 3,
        // while the column is left open. \A and \z tie the pattern to the whole message.
        if (data.contains("&#9;"))
            QVERIFY2(QRegularExpression(QStringLiteral("\\APointObject \\(row 3, column \\d+\\): "
                                                       "'name' attribute is invalid\\z"))
                         .match(log.at(0).first)
                         .hasMatch(),
                     qPrintable(log.at(0).first));
    }

    // The sample's junction copied and pasted, with the pointer or in place:
    // the copy's granule takes a controller number that no granule of the
    // network has (two controllers of number 1 before), and the copy holds
    // the walking areas at its corners, made of the copied crosswalks and
    // lines; undo and redo are exact.
    void pastedJunction_data()
    {
        QTest::addColumn<bool>("inplace");
        QTest::newRow("placed with the pointer") << false;
        QTest::newRow("in place") << true;
    }
    void pastedJunction()
    {
        QFETCH(bool, inplace);
        Editor e;
        QVERIFY(e.loadSample());
        QUndoStack *stack = e.edit->createUndoStack();
        Node *junction = e.find<Node>(1);
        QVERIFY(junction->granule());
        QCOMPARE(junction->granule()->tlId(), 1);
        // The search covers all depths, so objects below the junction are included. The set later
        // separates the copies from the originals by address, which is done before check.verify()
        // starts to undo and redo.
        QSet<NetObject *> original;
        for (NetObject *obj : e.net->findChildren<NetObject *>())
            original.insert(obj);
        e.net->object2item(junction)->setSelected(true);
        QMetaObject::invokeMethod(e.edit, "copySelection");
        // The space after the tag name keeps elements whose names merely begin the same way out of
        // the count.
        QCOMPARE(clipboard()->mimeData()->data(QStringLiteral("text/kavrel")).count("<WalkingArea "), 4);

        UndoExactness::Check check(e.net, stack);
        // The return after the paste in place leaves the lambda only. The checks that follow are
        // the same for both ways of pasting.
        check.step([&] {
            if (inplace) {
                e.d->pasteInplaceAction->trigger();
                return;
            }
            e.d->pasteAction->trigger();
            QGraphicsRectItem *rect = preview(e);
            QVERIFY(rect);
            e.d->pasteClicked(rect->rect().bottomLeft() + QPointF(0.004, 0)); // degrees
        });
        QList<int> numbers;
        for (Granule *granule : e.net->findChildren<Granule *>())
            numbers << granule->tlId();
        // The order in which findChildren() returns the granules does not matter after sorting.
        // The list {1, 2} means one original and one copy, and the next check shows that the
        // original kept number 1.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{1, 2}));
        QCOMPARE(junction->granule()->tlId(), 1);
        int pastedAreas = 0;
        for (WalkingArea *area : e.net->findChildren<WalkingArea *>()) {
            if (original.contains(area))
                continue;
            ++pastedAreas;
            QCOMPARE(area->items().size(), 4);
            // An item refers to a crosswalk or, when that is null, to a stop line. Neither may be
            // in the set of originals, otherwise the copy would still depend on the junction it
            // was copied from.
            for (const WalkingArea::Item *item : area->items()) {
                NetObject *target = item->crosswalk();
                if (!target)
                    target = item->stopline();
                QVERIFY(target && !original.contains(target));
            }
        }
        // Without this count the loop would also pass if no walking area had been pasted at all.
        QCOMPARE(pastedAreas, 4);
        check.verify();
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc file has to be
// included here, after the class. Without it the meta-object that Qt Test uses to find the slots
// would be missing.
KAV_TEST(PasteTest)
#include "tst_paste.moc"
