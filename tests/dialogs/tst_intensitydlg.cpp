// The measurement-data dialog: its pages built from the stored counts, the
// tree written on Ok, the highlighting of the counted turn in the scene, and
// the stored time readable whatever the locale.
#include "testregistry.h"

#include "dialogtestenv.h"

#include "../control/demandfixtures.h"

#include "genericgraphicsitem.h"
#include "intensitydlga.h"
#include "parameterstable.h"

#include "model/customobject.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "sumo/sumonet.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPaintEngine>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QTabWidget>
#include <QTimeEdit>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using Kavrela::CustomObject;
using Kavrelga::IntensityDlga;
using Kavrelga::ParametersTable;

namespace {

// The id the tests open the dialog with. The sample network must hold a node under it with several
// edges, since helpers and tests cast the found object to a node and use its edges without a null
// check.
const int junctionId = 1;

// Saves the whole network into memory so that two states can be compared byte for byte. A
// comparison made this way also covers ids and the order of the objects, not just the counts.
QByteArray document(Kavrela::Network &net)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    net.save(writer, false, false);
    return bytes;
}

// Looks at direct children only, so each call goes down one level of the tree: group, interval,
// origin edge, destination edge. Matches come in child order, which makes the lists the tests
// compare sensitive to the order in which objects were added.
QList<CustomObject *> named(QObject *parent, const QString &name)
{
    QList<CustomObject *> found;
    for (QObject *child : parent->children())
        if (auto *o = qobject_cast<CustomObject *>(child); o && o->objectName() == name)
            found << o;
    return found;
}

// Builds one tree object and hangs it under its parent, which is how named() finds it again. It
// does not register the object with the network: callers do that with addItem once the subtree is
// complete.
CustomObject *custom(QObject *parent, const QString &name,
                     const QList<QPair<const char *, QVariant>> &values = {})
{
    auto *o = new CustomObject(parent);
    o->setObjectName(name);
    for (const auto &v : values)
        o->setProperty(v.first, v.second);
    return o;
}

// A stored day group with one interval of the junction: counts from edge
// index 0 to edge indexes 1 and 2, and one to an edge not of the junction.
CustomObject *storeGroup(Kavrela::Network &net, const QString &time = QStringLiteral("7:30"))
{
    // Edge indexes 0 to 2 are used below, so the junction needs at least three edges.
    auto *node = qobject_cast<Kavrela::Node *>(net.findObject(junctionId));
    auto *group = custom(&net, "DayGroup", {{"group_name", "Weekdays"}});
    // The hour has no leading zero by default and the duration is text, so the dialog has to parse
    // both: storedCounts expects "7:30" with "30" to appear as "07:30 - 08:00".
    auto *interval = custom(group, "Intensity", {{"time", time}, {"duration", "30"}, {"node", junctionId}});
    auto *from = custom(interval, "FromEdge", {{"edge_id", QString::number(node->edge(0)->id())}});
    // The blanks around 12 are deliberate: the dialog must still read the number, and storedCounts
    // expects a plain 12 in the cell.
    custom(from, "ToEdge", {{"edge_id", QString::number(node->edge(1)->id())}, {"#text", " 12 "}});
    custom(from, "ToEdge", {{"edge_id", QString::number(node->edge(2)->id())}, {"#text", "7"}});
    custom(from, "ToEdge", {{"edge_id", "999"}, {"#text", "5"}});
    // Added last, when the subtree is complete. Tests that attach another interval to the group
    // afterwards pass that interval to addItem themselves.
    net.addItem(group, 0);
    return group;
}

// The outer tabs, found by object name. Stored groups come first and the last tab is "Add new", so
// a dialog with one group has two tabs.
QTabWidget *dayGroups(IntensityDlga &dialog)
{
    return dialog.findChild<QTabWidget *>(QStringLiteral("dayGroups"));
}

// The tabs with the intervals of one day group. The empty name matches any tab widget, and the
// search is kept to direct children of the group's page so that it does not go down into the
// interval pages.
QTabWidget *intervals(IntensityDlga &dialog, int group)
{
    return dayGroups(dialog)->widget(group)->findChild<QTabWidget *>(QString(),
                                                                      Qt::FindDirectChildrenOnly);
}

// The count table of one interval: rows are origin edges and columns destination edges, both in
// the order of the node's edges. Both indexes must name existing tabs, as the pages are used
// unchecked.
ParametersTable *table(IntensityDlga &dialog, int group, int interval)
{
    return intervals(dialog, group)->widget(interval)->findChild<ParametersTable *>();
}

// Records the pen and brush colours an item paints with.
class ColourEngine : public QPaintEngine
{
public:
    // All features are claimed so that QPainter hands over pens and brushes as they are set,
    // without emulating anything the engine would lack.
    ColourEngine() : QPaintEngine(AllFeatures) {}
    // QPainter stays inactive when this returns false, and no colour would then be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // The painter passes its changed state here before drawing. Only the parts flagged dirty are
    // read, and the colours pile up over the whole paint, so one item can yield several.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            colours << state.pen().color().rgb();
        if (state.state() & DirtyBrush)
            colours << state.brush().color().rgb();
    }
    // The shapes themselves are dropped here and below: a test asks which colours were used, not
    // where.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return User; }
    // Values come from rgb(), which leaves out the alpha, so a half-transparent green counts as
    // the same green.
    QSet<QRgb> colours;
};

// A paint device without pixels. It exists so that a QPainter can be opened on the recording
// engine and the colours read afterwards.
class ColourDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    // QPainter asks for size and resolution when it sets itself up, so the answers must be
    // plausible and not zero: a square of 1000 units at 96 dpi.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt hands the ratio over as an integer multiplied by this scale and divides by it
            // again, so 1 times the scale is read back as a ratio of 1.
            return 1 * int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1000;
        }
    }
    // Mutable because paintEngine() is const yet has to return a pointer through which the painter
    // changes the engine.
    mutable ColourEngine engine;
};

// Paints one item outside its view and tells whether the colour was among its pens or brushes.
// Lanes are checked this way, as their highlighting is seen only in what they paint.
bool paintsWith(QGraphicsItem *item, QColor colour)
{
    ColourDevice device;
    {
        // The painter lives in its own block so that it has finished, and released the device,
        // before the colours are read.
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        // The whole item is declared exposed, so that an item which limits its painting to the
        // exposed part still paints everything.
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, nullptr);
    }
    return device.engine.colours.contains(colour.rgb());
}

} // namespace

// Each test loads its own network, opens the dialog on a junction, works its widgets and then
// inspects the object tree or the saved document. Nothing but the settings sandbox is held between
// the steps of the fixture.
class TestIntensityDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<DialogTest::SettingsSandbox> sandbox;

private slots:
    // Runs before every test function and every data row, so each starts with a fresh sandbox.
    void init() { sandbox = std::make_unique<DialogTest::SettingsSandbox>(); }
    void cleanup()
    {
        // The default locale belongs to the whole process and timeReadableInAnyLocale changes it.
        // Putting it back here works even when a failed check leaves that test early.
        QLocale::setDefault(QLocale::c());
        sandbox.reset();
    }

    // A junction without stored counts still opens with a group and an interval ready to fill in.
    // These exist in the dialog alone until Ok, so Cancel must leave the network as it was.
    void newGroupAndCancel()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        const QByteArray before = document(sample.network);
        {
            IntensityDlga dialog(&sample.network, junctionId);
            // Lets events posted while the dialog was built be delivered before its pages are
            // read. The other tests do the same after opening a dialog.
            QCoreApplication::processEvents();
            QCOMPARE(dayGroups(dialog)->count(), 2);
            QCOMPARE(dayGroups(dialog)->tabText(1), QStringLiteral("Add new"));
            QCOMPARE(dayGroups(dialog)->currentIndex(), 0);
            QTabWidget *inner = intervals(dialog, 0);
            QCOMPARE(inner->count(), 2);
            QCOMPARE(inner->tabText(0), QStringLiteral("00:00 - 01:00"));
            QWidget *page = inner->widget(0);
            QCOMPARE(page->findChild<QTimeEdit *>("time")->time(), QTime(0, 0));
            QCOMPARE(page->findChild<QSpinBox *>("duration")->value(), 60);
            ParametersTable *counts = table(dialog, 0, 0);
            auto *node = qobject_cast<Kavrela::Node *>(sample.network.findObject(junctionId));
            // The table is square, with one row and one column per edge of the junction. The edge
            // id sits in the header's user data and the printable name in its text.
            QCOMPARE(counts->rowCount(), node->edgesCount());
            QCOMPARE(counts->horizontalHeaderItem(1)->data(Qt::UserRole).toInt(),
                     node->edge(1)->id());
            QCOMPARE(counts->verticalHeaderItem(1)->text(), node->edge(1)->printableName());
            // Gives Cancel something to throw away; without an edit the comparison below would
            // prove little.
            counts->setCellValue(0, 1, 4);
            dialog.reject();
        }
        // The temporary id counter is part of the saved document and is not stripped here, so a
        // change to it would show as a difference too.
        QCOMPARE(document(sample.network), before);
        QVERIFY(named(&sample.network, "DayGroup").isEmpty());
    }

    // Follows counts the whole way: typed into the table, written as objects on Ok, saved, loaded
    // into a second network and shown again in a dialog there.
    void okWritesTheTree()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        auto *node = qobject_cast<Kavrela::Node *>(sample.network.findObject(junctionId));
        {
            IntensityDlga dialog(&sample.network, junctionId);
            QCoreApplication::processEvents();
            dayGroups(dialog)->widget(0)->findChild<QLineEdit *>("name")->setText("Weekend");
            QWidget *page = intervals(dialog, 0)->widget(0);
            page->findChild<QTimeEdit *>("time")->setTime(QTime(8, 15));
            page->findChild<QSpinBox *>("duration")->setValue(15);
            // The tab text follows both editors: 08:15 plus 15 minutes gives 08:30.
            QCOMPARE(intervals(dialog, 0)->tabText(0), QStringLiteral("08:15 - 08:30"));
            ParametersTable *counts = table(dialog, 0, 0);
            // Row is origin and column is destination: 3 from edge 1 to edge 0, 40 from edge 1 to
            // edge 2, 9 from edge 2 to edge 3. The cells left alone must produce no objects.
            counts->setCellValue(1, 0, 3);
            counts->setCellValue(1, 2, 40);
            counts->setCellValue(2, 3, 9);
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const QList<CustomObject *> groups = named(&sample.network, "DayGroup");
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->property("group_name").toString(), QStringLiteral("Weekend"));
        // Being a child of the network is not enough: the object must also be found by its id. The
        // same is checked below for each origin and destination.
        QCOMPARE(sample.network.findObject(groups.first()->id()), groups.first());
        const QList<CustomObject *> intensities = named(groups.first(), "Intensity");
        QCOMPARE(intensities.size(), 1);
        CustomObject *interval = intensities.first();
        QCOMPARE(interval->property("time").toString(), QStringLiteral("08:15"));
        QCOMPARE(interval->property("duration").toString(), QStringLiteral("15"));
        QCOMPARE(interval->property("node").toInt(), junctionId);
        // The tree is flattened to "from>to:count" strings. As the list keeps child order, the
        // comparison also fixes the order of writing: by row, then by column.
        QStringList counts;
        for (CustomObject *from : named(interval, "FromEdge")) {
            QCOMPARE(sample.network.findObject(from->id()), from);
            for (CustomObject *to : named(from, "ToEdge")) {
                QCOMPARE(sample.network.findObject(to->id()), to);
                counts << QStringLiteral("%1>%2:%3").arg(from->property("edge_id").toInt())
                              .arg(to->property("edge_id").toInt())
                              .arg(to->property("#text").toString());
            }
        }
        auto e = [node](int i) { return node->edge(i)->id(); };
        QCOMPARE(counts, QStringList({QStringLiteral("%1>%2:3").arg(e(1)).arg(e(0)),
                                      QStringLiteral("%1>%2:40").arg(e(1)).arg(e(2)),
                                      QStringLiteral("%1>%2:9").arg(e(2)).arg(e(3))}));

        // Saved and loaded back equal.
        const QByteArray saved = document(sample.network);
        // Makes sure the group is in the saved text; two documents that both lacked it would
        // compare equal as well.
        QVERIFY(saved.contains("<DayGroup"));
        // Declared before the network that works on it, so that it is destroyed after it.
        QGraphicsScene scene;
        Kavrelga::Networkg copy(&scene);
        QXmlStreamReader reader(saved);
        QVERIFY2(copy.load(reader, false), qPrintable(copy.errorString()));
        // New objects carry temporary (negative) ids, which the loading
        // network hands out anew, as it does its counter of them.
        const QRegularExpression counter(
            QStringLiteral(" new_item_id=\"[-0-9]*\"| id=\"-[0-9]+\""));
        // The pattern takes out negative ids and the counter on both sides alike; positive ids
        // stay in the text and must match.
        const QString reloaded = QString::fromUtf8(document(copy)).remove(counter);
        const QString original = QString::fromUtf8(saved).remove(counter);
        // Finds the first differing character so that a failure prints the text around it, from 80
        // characters before. Near the start the position goes negative, which mid() allows: at 50
        // it starts from -30 and yields the first 170 characters.
        int at = 0;
        while (at < reloaded.size() && at < original.size() && reloaded.at(at) == original.at(at))
            ++at;
        QVERIFY2(reloaded == original, qPrintable(reloaded.mid(at - 80, 200) + QStringLiteral("\n---\n")
                                                  + original.mid(at - 80, 200)));

        // Reopened, the counts are where they were.
        IntensityDlga again(&copy, junctionId);
        QCoreApplication::processEvents();
        QCOMPARE(table(again, 0, 0)->cellValue(1, 2), QVariant(40));
        // An empty cell holds an invalid value, not 0, so a turn without a count can be told from
        // a number.
        QVERIFY(!table(again, 0, 0)->cellValue(0, 0).isValid());
    }

    // Reads a stored group into the tables, clears one count through the editor, and checks what
    // Ok leaves of this junction's interval and of another junction's.
    void storedCounts()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        CustomObject *group = storeGroup(sample.network);
        // An interval of another junction in the same group.
        auto *other = custom(group, "Intensity", {{"time", "9:00"}, {"duration", "60"}, {"node", 2}});
        // Belongs to node 2, so the dialog for junction 1 must neither show this count nor touch
        // it.
        custom(custom(other, "FromEdge", {{"edge_id", "14"}}), "ToEdge", {{"edge_id", "4"}, {"#text", "1"}});
        sample.network.addItem(other, 0);

        IntensityDlga dialog(&sample.network, junctionId);
        QCoreApplication::processEvents();
        QCOMPARE(dayGroups(dialog)->count(), 2);
        QCOMPARE(dayGroups(dialog)->tabText(0), QStringLiteral("Weekdays"));
        // A fresh group has two tabs here as well, so the second one is not the 9:00 interval of
        // node 2.
        QCOMPARE(intervals(dialog, 0)->count(), 2);
        QCOMPARE(intervals(dialog, 0)->tabText(0), QStringLiteral("07:30 - 08:00"));
        ParametersTable *counts = table(dialog, 0, 0);
        QCOMPARE(counts->cellValue(0, 1), QVariant(12));
        QCOMPARE(counts->cellValue(0, 2), QVariant(7));

        // 0 through the count editor clears the cell.
        QAbstractItemDelegate *delegate = counts->itemDelegate();
        QVERIFY(qobject_cast<Kavrelga::CarsCountItemDelegate *>(delegate));
        const QModelIndex index = counts->model()->index(0, 2);
        // The editor is created by hand and also has the viewport as parent. The pointer is
        // declared after the dialog, so it deletes the editor first, and the viewport then no
        // longer has it as a child.
        std::unique_ptr<QWidget> editor(
            delegate->createEditor(counts->viewport(), QStyleOptionViewItem(), index));
        auto *box = qobject_cast<QSpinBox *>(editor.get());
        QCOMPARE(box->maximum(), 65535);
        // The steps a view takes when editing: load the cell into the box, change the box, write
        // it back to the model.
        delegate->setEditorData(box, index);
        QCOMPARE(box->value(), 7);
        box->setValue(0);
        delegate->setModelData(box, counts->model(), index);
        QVERIFY(!counts->cellValue(0, 2).isValid());

        dialog.accept();
        // The count to an edge not of the junction is gone; the other
        // junction's interval stays.
        QStringList left;
        for (CustomObject *interval : named(group, "Intensity"))
            for (CustomObject *from : named(interval, "FromEdge"))
                for (CustomObject *to : named(from, "ToEdge"))
                    left << QStringLiteral("%1:%2>%3").arg(interval->property("node").toInt())
                                .arg(from->property("edge_id").toString(),
                                     to->property("edge_id").toString());
        auto *node = qobject_cast<Kavrela::Node *>(sample.network.findObject(junctionId));
        // Of the three counts stored for junction 1 only the 12 remains: the 7 was cleared and
        // edge 999 has no column. The group is read through the pointer taken before Ok, so Ok
        // must keep that object.
        QCOMPARE(left, QStringList({QStringLiteral("1:%1>%2")
                                        .arg(node->edge(0)->id())
                                        .arg(node->edge(1)->id()),
                                    "2:14>4"}));
    }

    // An interval whose counts have all been cleared is dropped on Ok, while the day group that
    // held it stays.
    void emptyIntervalRemoved()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        CustomObject *group = storeGroup(sample.network);
        IntensityDlga dialog(&sample.network, junctionId);
        QCoreApplication::processEvents();
        ParametersTable *counts = table(dialog, 0, 0);
        // Selected first so that the clearing reaches every cell of the table.
        counts->selectAll();
        counts->clear();
        dialog.accept();
        QVERIFY(named(group, "Intensity").isEmpty());
        QCOMPARE(named(&sample.network, "DayGroup").size(), 1);
    }

    void deleteGroup_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accept");
        // Counted over both junctions: 2 stands for the 7:30 interval of junction 1 and the 9:00
        // interval of node 2.
        QTest::addColumn<int>("intervalsLeft");
        QTest::newRow("yes, Ok") << int(QMessageBox::Yes) << true << 0;
        // The question is answered when the tab is closed, but the removal takes effect with Ok,
        // so Cancel still keeps both intervals.
        QTest::newRow("yes, Cancel") << int(QMessageBox::Yes) << false << 2;
        QTest::newRow("no, Ok") << int(QMessageBox::No) << true << 2;
    }
    // Deleting a group reaches beyond the junction being edited, hence the question to the user
    // and the second junction's interval in the data.
    void deleteGroup()
    {
        QFETCH(int, answer);
        QFETCH(bool, accept);
        QFETCH(int, intervalsLeft);
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        CustomObject *group = storeGroup(sample.network);
        auto *other = custom(group, "Intensity", {{"time", "9:00"}, {"duration", "60"}, {"node", 2}});
        sample.network.addItem(other, 0);
        // Kept as a number because the object may be deleted by Ok, and its pointer must not be
        // used after that.
        const int otherId = other->id();
        {
            IntensityDlga dialog(&sample.network, junctionId);
            QCoreApplication::processEvents();
            // Has to be in place before the signal is emitted: the question is modal, and the emit
            // returns only once it has been answered.
            DialogTest::ModalAnswerer answerer{QMessageBox::StandardButton(answer)};
            // Stands in for a click on the close button of the first group's tab.
            emit dayGroups(dialog)->tabCloseRequested(0);
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.first().title, QStringLiteral("Group remove"));
            QCOMPARE(answerer.seen.first().text,
                     QStringLiteral("This action will remove all of the data for the group in "
                                    "the other objects.\nDelete group of days 'Weekdays'?"));
            // The group's name comes from the document: never read as markup.
            QCOMPARE(answerer.seen.first().format, Qt::PlainText);
            if (accept)
                dialog.accept();
            else
                dialog.reject();
        }
        // Closing the only group makes "Add new" current, which brings a
        // new, empty group; the intervals of both junctions are gone.
        int left = 0;
        for (CustomObject *g : named(&sample.network, "DayGroup"))
            left += named(g, "Intensity").size();
        QCOMPARE(left, intervalsLeft);
        // The object must also have left the network's lookup by id, not just the tree.
        QCOMPARE(sample.network.findObject(otherId) != nullptr, intervalsLeft > 0);
    }

    // The id may belong to something other than a node, here an edge, or to nothing at all.
    void noNode_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("edge") << 4;
        QTest::newRow("unknown") << 4711;
    }
    // Without a node the dialog has nothing to edit. It must open empty, and Ok must not disturb
    // the group already stored.
    void noNode()
    {
        QFETCH(int, id);
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        storeGroup(sample.network);
        const QByteArray before = document(sample.network);
        IntensityDlga dialog(&sample.network, id);
        QCoreApplication::processEvents();
        // Zero tabs: neither the stored group nor "Add new" is offered.
        QCOMPARE(dayGroups(dialog)->count(), 0);
        dialog.accept();
        QCOMPARE(document(sample.network), before);
    }

    // The current cell picks a turn: the incoming lanes of the row's edge turn green, the outgoing
    // lanes of the column's edge red, and the two headers take the same colours. Each move of the
    // cell has to undo the part that no longer applies.
    void highlighting()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        auto *node = qobject_cast<Kavrela::Node *>(sample.network.findObject(junctionId));
        QVERIFY(node->edgesCount() >= 4);
        IntensityDlga dialog(&sample.network, junctionId);
        QCoreApplication::processEvents();
        ParametersTable *counts = table(dialog, 0, 0);

        // The lanes of edge i that end at the junction (incoming) or do not
        // (outgoing); an edge with lanes draws nothing of its own.
        auto items = [&](int i, bool incoming) {
            QList<QGraphicsItem *> found;
            for (Kavrela::Lane *lane : node->edge(i)->lanes())
                if ((lane->endNode() == node) == incoming)
                    found << sample.network.object2item(lane);
            // A lane without a graphics item would leave a null entry, which paintsWith() would
            // dereference.
            found.removeAll(nullptr);
            return found;
        };
        // True only if every item uses the colour and there is at least one, so a check for a
        // colour cannot pass on an empty list. Its negation says only that some item lacks the
        // colour, or that the list is empty.
        auto painted = [&](const QList<QGraphicsItem *> &list, QColor colour) {
            for (QGraphicsItem *item : list)
                if (!paintsWith(item, colour))
                    return false;
            return !list.isEmpty();
        };
        // The items are looked up once and painted again after each step, so the same lanes are
        // compared throughout.
        const QList<QGraphicsItem *> in1 = items(1, true);
        const QList<QGraphicsItem *> out2 = items(2, false);
        // The fourth edge comes in: it has no outgoing lanes; the fifth goes
        // out.
        const QList<QGraphicsItem *> out3 = items(3, false);
        const QList<QGraphicsItem *> out4 = items(4, false);
        QVERIFY(out3.isEmpty());
        QVERIFY(in1.size() > 1);
        QVERIFY(out2.size() > 1);

        counts->setCurrentCell(1, 2);
        QVERIFY(painted(in1, Qt::green));
        QVERIFY(painted(out2, Qt::red));
        QVERIFY(!painted(out4, Qt::red));
        QCOMPARE(counts->verticalHeaderItem(1)->background().color(), QColor(Qt::green));
        QCOMPARE(counts->horizontalHeaderItem(2)->background().color(), QColor(Qt::red));

        // The row is unchanged, so green stays where it was while red leaves edge 2. Edge 3 has no
        // outgoing lanes to paint, so its column header alone shows the red.
        counts->setCurrentCell(1, 3);
        QVERIFY(painted(in1, Qt::green));
        QVERIFY(!painted(out2, Qt::red));
        QCOMPARE(counts->horizontalHeaderItem(3)->background().color(), QColor(Qt::red));
        // A header that is no longer current goes back to the window colour of the palette.
        QCOMPARE(counts->horizontalHeaderItem(2)->background().color(),
                 counts->horizontalHeader()->palette().color(QPalette::Window));
        QCOMPARE(counts->verticalHeaderItem(1)->background().color(), QColor(Qt::green));

        counts->setCurrentCell(1, 4);
        QVERIFY(painted(in1, Qt::green));
        QVERIFY(painted(out4, Qt::red));
        QVERIFY(!painted(out2, Qt::red));

        // Another day group clears the highlighting.
        dayGroups(dialog)->setCurrentIndex(dayGroups(dialog)->count() - 1);
        QVERIFY(!painted(in1, Qt::green));
        QVERIFY(!painted(out4, Qt::red));

        dialog.reject();
    }

    // Counts are typed only where the junction has a movement: F2 on the
    // cell of a turn it makes (the sample's junction turns round too) opens
    // the count editor, and the count typed there is stored; the cell of an
    // edge to itself, of an edge that leads into the junction as
    // destination, or of one that leads out as origin, opens none and stores
    // nothing, nor does a paste reach it (the export made flows of such
    // counts that SUMO found no route for).
    void onlyMovementsTakeCounts_data()
    {
        // Edges are given by the names the table headers show; the test turns them into a row and
        // a column.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("movement");
        QTest::newRow("straight on") << "east in" << "west out" << true;
        QTest::newRow("left turn") << "east in" << "south out" << true;
        QTest::newRow("edge to itself") << "east in" << "east in" << false;
        QTest::newRow("U-turn the junction makes") << "east in" << "east out" << true;
        QTest::newRow("inbound edge as destination") << "east in" << "north in" << false;
        QTest::newRow("outbound edge as origin") << "east out" << "west out" << false;
    }
    void onlyMovementsTakeCounts()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, movement);
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        {
            IntensityDlga dialog(&sample.network, junctionId);
            // The other tests set cells directly and need no visible dialog; here key presses have
            // to open and fill a real editor.
            dialog.show();
            QCoreApplication::processEvents();
            ParametersTable *counts = table(dialog, 0, 0);
            int row = -1;
            int column = -1;
            // One index serves both headers because the table has as many columns as rows.
            for (int i = 0; i < counts->rowCount(); ++i) {
                if (counts->verticalHeaderItem(i)->text() == from)
                    row = i;
                if (counts->horizontalHeaderItem(i)->text() == to)
                    column = i;
            }
            // A name missing from the headers would leave -1 and make the checks below
            // meaningless.
            QVERIFY(row >= 0 && column >= 0);
            counts->setFocus();
            counts->setCurrentCell(row, column);
            QTest::keyClick(counts, Qt::Key_F2);
            // An open cell editor is a child of the viewport, so finding no spin box there means
            // F2 was refused.
            auto *box = counts->viewport()->findChild<QSpinBox *>();
            QCOMPARE(box != nullptr, movement);
            if (box) {
                // Selected so that the typed digits replace what the box shows instead of being
                // added to it.
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("25"));
                // Return commits the editor, which puts the count into the table before Ok reads
                // it.
                QTest::keyClick(box, Qt::Key_Return);
                QCoreApplication::processEvents();
            }
            // A paste does not reach the cell either.
            QApplication::clipboard()->setText(QStringLiteral("30"));
            counts->setCurrentCell(row, column);
            // Pasted only where no count is allowed; elsewhere the 30 would overwrite the typed 25
            // that is checked below.
            if (!movement)
                counts->paste();
            dialog.accept();
        }
        QStringList stored;
        for (CustomObject *group : named(&sample.network, "DayGroup"))
            for (CustomObject *interval : named(group, "Intensity"))
                for (CustomObject *origin : named(interval, "FromEdge"))
                    for (CustomObject *destination : named(origin, "ToEdge"))
                        stored << qobject_cast<Kavrela::Edge *>(sample.network.findObject(
                                      origin->property("edge_id").toInt()))->objectName()
                                      + " > "
                                      + qobject_cast<Kavrela::Edge *>(sample.network.findObject(
                                            destination->property("edge_id").toInt()))->objectName()
                                      + ": " + destination->property("#text").toString();
        // A movement leaves exactly one entry, such as "east in > west out: 25", and any other
        // cell leaves none in any group.
        QCOMPARE(stored, movement ? QStringList{from + " > " + to + ": 25"} : QStringList());
    }

    // Ok on counts the user left as they were keeps the objects of the
    // stored counts, and with them their ids: the document saves the same
    // as before. A changed count keeps its object too; a cleared one goes,
    // and a new one is added.
    void okKeepsStoredCounts()
    {
        DialogTest::SampleNetwork sample;
        QVERIFY(sample.load());
        auto *node = qobject_cast<Kavrela::Node *>(sample.network.findObject(junctionId));
        // East in to west out and to south out, as a document holds them.
        auto *group = custom(&sample.network, "DayGroup", {{"group_name", "Weekdays"}});
        // Written in the two-digit form the dialog itself stores, so that an Ok without edits can
        // give back the same bytes.
        auto *interval = custom(group, "Intensity",
                                {{"time", "07:30"}, {"duration", "30"}, {"node", "1"}});
        auto *from = custom(interval, "FromEdge", {{"edge_id", "14"}});
        custom(from, "ToEdge", {{"edge_id", "48"}, {"#text", "12"}});
        custom(from, "ToEdge", {{"edge_id", "70"}, {"#text", "7"}});
        sample.network.addItem(group, 0);
        QVERIFY(node->edgesCount() > 0);
        const QByteArray before = document(sample.network);
        // Lists the objects below the group, each parent before its children: interval, origin,
        // then the two destinations. So index 2 is the count to west out and index 3 the one to
        // south out.
        const auto ids = [&] {
            QList<int> list;
            for (CustomObject *o : group->findChildren<CustomObject *>())
                list << o->id();
            return list;
        };
        const QList<int> idsBefore = ids();
        QCOMPARE(idsBefore.size(), 4);
        {
            IntensityDlga dialog(&sample.network, junctionId);
            QCoreApplication::processEvents();
            dialog.accept();
        }
        QCOMPARE(ids(), idsBefore);
        QCOMPARE(document(sample.network), before);

        // A changed count, a cleared one and a new one.
        int row = -1;
        QMap<QString, int> column;
        {
            IntensityDlga dialog(&sample.network, junctionId);
            QCoreApplication::processEvents();
            ParametersTable *counts = table(dialog, 0, 0);
            for (int i = 0; i < counts->rowCount(); ++i) {
                if (counts->verticalHeaderItem(i)->text() == QLatin1String("east in"))
                    row = i;
                column.insert(counts->horizontalHeaderItem(i)->text(), i);
            }
            // 12 becomes 13 in an existing object, the invalid value clears the 7, and north out
            // gets a count it did not have.
            counts->setCellValue(row, column.value("west out"), 13);
            counts->setCellValue(row, column.value("south out"), QVariant());
            counts->setCellValue(row, column.value("north out"), 3);
            dialog.accept();
        }
        const QList<CustomObject *> toEdges = named(from, "ToEdge");
        QCOMPARE(toEdges.size(), 2);
        // Same id as before the edit, so the object was updated and not replaced. The new count
        // follows it in child order.
        QCOMPARE(toEdges.at(0)->id(), idsBefore.at(2));
        QCOMPARE(toEdges.at(0)->property("#text").toString(), QStringLiteral("13"));
        QCOMPARE(toEdges.at(1)->property("edge_id").toInt(), 26);
        QCOMPARE(toEdges.at(1)->property("#text").toString(), QStringLiteral("3"));
        // The object of the cleared count is gone from the network as well as from the tree.
        QCOMPARE(sample.network.findObject(idsBefore.at(3)), nullptr);
        // The origin is still the same object and no second one was made for the new count.
        QCOMPARE(named(interval, "FromEdge"), QList<CustomObject *>{from});
    }

    void timeReadableInAnyLocale()
    {
        // This locale writes times with AM and PM. Both the editor's text and the stored property
        // must still come out as 24-hour "07:30".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The export takes counts at the border of the network: a chain of
        // two edges whose outer nodes have no other edge.
        QGraphicsScene scene;
        Kavrelga::Networkg net(&scene);
        const DemandTest::Chain chain = DemandTest::buildChain(&net, 2);
        Kavrela::Node *junction = chain.nodes.at(1);
        // The order of the edges at the middle node is not assumed: row is the index of the first
        // chain edge there, and 1 - row the other one. With row 0 the count goes into cell (0, 1).
        const int row = chain.nodes.at(1)->edge(0) == chain.edges.at(0) ? 0 : 1;
        {
            IntensityDlga dialog(&net, junction->id());
            QCoreApplication::processEvents();
            QWidget *page = intervals(dialog, 0)->widget(0);
            page->findChild<QTimeEdit *>("time")->setTime(QTime(7, 30));
            QCOMPARE(page->findChild<QTimeEdit *>("time")->text(), QStringLiteral("07:30"));
            table(dialog, 0, 0)->setCellValue(row, 1 - row, 50);
            dialog.accept();
        }
        CustomObject *interval = named(named(&net, "DayGroup").first(), "Intensity").first();
        QCOMPARE(interval->property("time").toString(), QStringLiteral("07:30"));
        {
            // Opened again under the same locale, so the stored text has to be read back as well
            // as written.
            IntensityDlga dialog(&net, junction->id());
            QCoreApplication::processEvents();
            QCOMPARE(intervals(dialog, 0)->widget(0)->findChild<QTimeEdit *>("time")->time(),
                     QTime(7, 30));
        }

        QTemporaryDir dir;
        const QSharedPointer<Kavrela::SUMONet> exporter = net.toSUMO();
        exporter->setExperimentTime(600);
        exporter->allowSaveMesDataToRoute(true);
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const QByteArray routes = DialogTest::readAll(dir.filePath(exporter->routeFileName()));
        // The duration was left at its default of 60 minutes, so 50 vehicles make 50 per hour over
        // 3600 seconds. The interval begins at 0, not at the 27000 seconds that 07:30 would be
        // from midnight, and the experiment time of 600 does not shorten it.
        QVERIFY2(routes.contains("begin=\"0\" end=\"3600\" vehsPerHour=\"50\""),
                 routes.constData());
    }
};

KAV_TEST(TestIntensityDlg)
#include "tst_intensitydlg.moc"
