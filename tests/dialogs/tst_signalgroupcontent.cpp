// The signal-group content dialog: the list of the scene selection and the
// replacement of the group's content on Ok, undoable or at once.
#include "testregistry.h"

#include "dialogtestenv.h"

#include "genericgraphicsitem.h"
#include "signalgroupcontenta.h"

#include "control/signalgroup.h"
#include "road/connection.h"
#include "road/crosswalk.h"

#include <QBuffer>
#include <QListWidget>
#include <QPointer>
#include <QUndoStack>
#include <QXmlStreamWriter>

namespace {

// Object ids in the sample network; p1 is the group whose dialog carries the title P1.
const int k1 = 123, p1 = 125;

// The whole network as saved XML, in memory. Two such snapshots compared byte by byte show whether
// an undo has restored everything, not just the group's lists.
QByteArray document(Kavrela::Network &net)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    net.save(writer, false, false);
    return bytes;
}

QStringList lines(SignalGroupContenta *dialog)
{
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("objectList"));
    QStringList found;
    for (int i = 0; i < list->count(); ++i)
        found << list->item(i)->text();
    return found;
}

// Connections first, then crosswalks, each in the group's own order. Undo is checked against this
// order unsorted, so it has to bring back the sequence as well as the members.
QList<int> ids(const Kavrela::SignalGroup *group)
{
    QList<int> found;
    for (Kavrela::Connection *c : group->connections())
        found << c->id();
    for (Kavrela::CrossWalk *c : group->crossWalks())
        found << c->id();
    return found;
}

// Replaces the scene selection; an empty list leaves nothing selected. A failing QVERIFY2 ends
// only this helper, not the test that called it.
void select(Kavrelga::Networkg &net, const QList<int> &objectIds)
{
    net.scene()->clearSelection();
    for (int id : objectIds) {
        QGraphicsItem *item = net.object2item(net.findObject(id));
        QVERIFY2(item, qPrintable(QString::number(id)));
        // QGraphicsItem ignores setSelected(true) as long as the item is not selectable, so the
        // flag goes first.
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        item->setSelected(true);
    }
}

// Objects released with deleteLater() die only when their DeferredDelete event is delivered, and
// no event loop runs between the steps of a test. Without this call the QPointer checks would
// still see the dialog.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The dialogs delete themselves after accept() or reject(), so the tests create them with new and
// do not delete them; a QPointer that has turned null proves it.
class TestSignalGroupContent : public QObject
{
    Q_OBJECT

private slots:
    void titleAndLines()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        auto *group = qobject_cast<Kavrela::SignalGroup *>(sample.network.findObject(p1));
        QPointer<SignalGroupContenta> dialog = new SignalGroupContenta(&sample.network, group);
        QCOMPARE(dialog->objectName(), QStringLiteral("SignalGroupContenta"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Content of signal group P1"));
        const QString cw115 = sample.network.findObject(115)->printableName();
        const QString cw117 = sample.network.findObject(117)->printableName();
        // The list is filled on opening, before the test has selected anything.
        QCOMPARE(lines(dialog), QStringList({cw115 + " (CrossWalk)", cw117 + " (CrossWalk)"}));

        // The list follows the selection; a node and a lane get no line.
        select(sample.network, {96, 114, 1, 5});
        QStringList seen = lines(dialog);
        // The scene returns its selected items in no fixed order, so both sides are sorted.
        seen.sort();
        QStringList expected{sample.network.findObject(96)->printableName() + " (Connection)",
                             sample.network.findObject(114)->printableName() + " (CrossWalk)"};
        expected.sort();
        QCOMPARE(seen, expected);
        dialog->reject();
        flushDeletes();
        QVERIFY(!dialog);
    }

    void ok_data()
    {
        QTest::addColumn<bool>("withStack");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("content");
        QTest::newRow("stack, nothing selected") << true << QList<int>() << QList<int>();
        // 1 and 5 are neither connection nor crosswalk and drop out; the content is listed in
        // ascending order because ok() sorts the ids it finds.
        QTest::newRow("stack, mixed") << true << QList<int>{96, 1, 5, 114} << QList<int>{96, 114};
        QTest::newRow("no stack, nothing selected") << false << QList<int>() << QList<int>();
        QTest::newRow("no stack, mixed") << false << QList<int>{97, 116} << QList<int>{97, 116};
    }
    void ok()
    {
        QFETCH(bool, withStack);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, content);
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        QUndoStack stack;
        auto *group = qobject_cast<Kavrela::SignalGroup *>(sample.network.findObject(k1));
        const QList<int> before = ids(group);
        const QByteArray document0 = document(sample.network);
        // A null stack makes accept() change the group at once; with a stack the change goes in as
        // one command, even when the selection is empty.
        QPointer<SignalGroupContenta> dialog =
            new SignalGroupContenta(&sample.network, group, nullptr, withStack ? &stack : nullptr);
        select(sample.network, selected);
        dialog->accept();
        flushDeletes();
        QVERIFY(!dialog);
        QList<int> after = ids(group);
        std::sort(after.begin(), after.end());
        QCOMPARE(after, content);
        QCOMPARE(stack.count(), withStack ? 1 : 0);
        if (withStack) {
            stack.undo();
            QCOMPARE(ids(group), before);
            QCOMPARE(document(sample.network), document0);
        }
    }

    void cancelChangesNothing()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        QUndoStack stack;
        auto *group = qobject_cast<Kavrela::SignalGroup *>(sample.network.findObject(k1));
        const QList<int> before = ids(group);
        QPointer<SignalGroupContenta> dialog =
            new SignalGroupContenta(&sample.network, group, nullptr, &stack);
        // Accepting now would empty the group, so unchanged ids show that the cancel really drops
        // the selection.
        select(sample.network, {});
        dialog->reject();
        flushDeletes();
        QVERIFY(!dialog);
        QCOMPARE(ids(group), before);
        QCOMPARE(stack.count(), 0);
    }

    void secondDialogAtLastGeometry()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        auto *group = qobject_cast<Kavrela::SignalGroup *>(sample.network.findObject(k1));
        const QRect moved(123, 77, 420, 310);
        {
            auto *first = new SignalGroupContenta(&sample.network, group);
            first->show();
            first->setGeometry(moved);
            first->reject();
            flushDeletes();
        }
        auto *second = new SignalGroupContenta(&sample.network, group);
        // Compared before show(): the constructor already takes over the geometry of the first
        // dialog, which flushDeletes() has destroyed by then.
        QCOMPARE(second->geometry(), moved);
        second->reject();
        flushDeletes();
    }

    void groupRemovedWhileOpen()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        QUndoStack stack;
        auto *group = qobject_cast<Kavrela::SignalGroup *>(sample.network.findObject(k1));
        QPointer<SignalGroupContenta> dialog =
            new SignalGroupContenta(&sample.network, group, nullptr, &stack);
        dialog->show();
        select(sample.network, {96});
        delete group;
        // Deleting the group may destroy the dialog at once or only hide it until its deferred
        // deletion; both are accepted here, and after flushDeletes() it has to be gone.
        QVERIFY(!dialog || !dialog->isVisible());
        flushDeletes();
        QVERIFY(!dialog);
        QCOMPARE(stack.count(), 0);
    }
};

KAV_TEST(TestSignalGroupContent)
#include "tst_signalgroupcontent.moc"
