/*
 * Edits the vehicle counts between the edges of one junction: tabs of day groups hold tabs of time
 * intervals, each with a table of origin rows and destination columns. The constructor collects
 * the junction's edges and movements and builds pages from the network's CustomObject tree; a page
 * keeps its object in a dynamic property. New objects belong to the dialog and closed ones are
 * only listed, so the stored data changes in accept() alone. In both tab widgets the last tab is
 * "Add new", and selecting it builds a page. The current cell's edges are coloured in the scene
 * until another page is selected or the dialog goes.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "intensitydlga.h"

#include "parameterstable.h"
#include "scene/common/showntext_p.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

KAV_EDITOR_BEGIN

namespace {

// Names of the dynamic properties through which a page refers to its CustomObject. The property
// holds a bare pointer: deleting the page leaves the object alive.
const char dayGroupProperty[] = "DayGroup";
const char intervalProperty[] = "Intensity";
// The stored "time" must read back with "h:m", whatever the locale.
const char timeDisplayFormat[] = "HH:mm";

// Null for a null page and for a page without the property, since an invalid QVariant converts to
// a null pointer.
CustomObject *pageObject(QWidget *page, const char *property)
{
    return page ? page->property(property).value<CustomObject *>() : nullptr;
}

// Looks at direct children only and keeps their order, which becomes the order of the tabs. The
// result is a list of its own, so callers may delete or move the objects while they walk it.
QList<CustomObject *> customChildren(QObject *parent, const QString &name)
{
    QList<CustomObject *> found;
    for (QObject *child : parent->children()) {
        auto *object = qobject_cast<CustomObject *>(child);
        if (object && object->objectName() == name)
            found.append(object);
    }
    return found;
}

// The nearest tab widget above a page (the page's parent is the tab
// widget's stack).
QTabWidget *tabWidgetOf(QWidget *page)
{
    // For an interval's page this finds the group's inner tab widget, not dayGroups, because the
    // walk stops at the first match. A page that is not inserted yet has no such parent and gives
    // null.
    for (QObject *p = page ? page->parent() : nullptr; p; p = p->parent())
        if (auto *tabs = qobject_cast<QTabWidget *>(p))
            return tabs;
    return nullptr;
}

} // namespace

// --- CarsCountItemDelegate ----------------------------------------------------

CarsCountItemDelegate::CarsCountItemDelegate(QObject *parent) : QItemDelegate(parent) {}

CarsCountItemDelegate::~CarsCountItemDelegate() = default;

QWidget *CarsCountItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &) const
{
    auto *box = new QSpinBox(parent);
    // Counts go from 0 to 65535, and 0 is the way to clear a cell, as setModelData() shows.
    box->setRange(0, 65535);
    return box;
}

void CarsCountItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // An empty cell has no number to convert, so its editor starts at 0.
    if (auto *box = qobject_cast<QSpinBox *>(editor))
        box->setValue(index.data(Qt::DisplayRole).toInt());
}

void CarsCountItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    auto *box = qobject_cast<QSpinBox *>(editor);
    if (!box)
        return;
    // Takes over text that was typed but not yet turned into the box's value, so that value()
    // below is what the user sees.
    box->interpretText();
    const int value = box->value();
    // A 0 is written as an invalid value rather than as a number: accept() passes over invalid
    // values, so a cleared cell leaves no count behind.
    model->setData(index, value == 0 ? QVariant() : QVariant(value), Qt::DisplayRole);
}

// --- IntensityDlga ------------------------------------------------------------

IntensityDlga::IntensityDlga(SceneNetwork *network, int nodeId, QWidget *parent)
    : QDialog(parent), network(network), nodeId(nodeId)
{
    qRegisterMetaType<CustomObject *>();
    setObjectName(QStringLiteral(KAV_EDITOR_NAME(IntensityDlga)));
    resize(612, 440);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    dayGroups = new QTabWidget(this);
    dayGroups->setObjectName(QStringLiteral("dayGroups"));
    dayGroups->setTabsClosable(true);
    verticalLayout->addWidget(dayGroups);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &IntensityDlga::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    Node *junction = node();
    // Without the junction the dialog has no tabs at all; accept() then finds no pages and just
    // closes.
    if (!junction)
        return;
    const QList<Connection *> links = junction->connections();
    // Lane connections are reduced to pairs of edge ids, origin first, so two connections between
    // different lanes of the same two edges open a single cell.
    for (const Connection *link : links) {
        const Lane *from = link->startLane();
        const Lane *to = link->endLane();
        if (from && to && from->edge() && to->edge())
            movements.insert(qMakePair(from->edge()->id(), to->edge()->id()));
    }
    for (int i = 0; i < junction->edgesCount(); ++i) {
        Edge *edge = junction->edge(i);
        if (!edge)
            continue;
        // The edge's own item is listed on both sides, as the edge can be a row and a column. A
        // lane's item goes to one side only, depending on whether the lane ends at this junction.
        if (GenericGraphicsItem *item = network->object2item(edge)) {
            incomingItems.insert(i, item);
            outgoingItems.insert(i, item);
        }
        edgeIds.append(edge->id());
        for (Lane *lane : edge->lanes()) {
            GenericGraphicsItem *item = network->object2item(lane);
            if (!item)
                continue;
            if (lane->endNode() == junction)
                incomingItems.insert(i, item);
            else
                outgoingItems.insert(i, item);
        }
    }

    // This tab goes in first and pages are inserted in front of it, so it stays last. The loops
    // and index checks in this class rely on that when they use count() - 1.
    dayGroups->addTab(new QWidget, tr("Add new"));
    for (CustomObject *group : customChildren(network, QStringLiteral("DayGroup")))
        buildGroupPage(group);
    // Only "Add new" is there, so no stored group got a page. The user starts with a fresh group,
    // owned by the dialog until accept() gives it to the network.
    if (dayGroups->count() == 1) {
        buildGroupPage(new CustomObject(this));
        makeCurrentLater(dayGroups, dayGroups->count() - 2);
        clearHighlighting();
    }
    // Pages inserted in front of "Add new" leave that tab current, so the first page has to be
    // selected explicitly.
    makeCurrentLater(dayGroups, 0);
    // Connected after the pages are built: "Add new" becomes current as soon as it is added, and
    // currentGroupChanged() would answer that by creating a group.
    connect(dayGroups, &QTabWidget::tabCloseRequested, this, &IntensityDlga::groupDeleteRequest);
    connect(dayGroups, &QTabWidget::currentChanged, this, &IntensityDlga::currentGroupChanged);
}

IntensityDlga::~IntensityDlga()
{
    // The coloured items belong to the scene and outlive the dialog, so their colour and selection
    // are put back however it was closed.
    clearHighlighting();
}

// Looks the junction up by its id on each call instead of keeping a pointer. Null when the network
// is gone or the id belongs to no Node.
Node *IntensityDlga::node() const
{
    return network ? qobject_cast<Node *>(network->findObject(nodeId)) : nullptr;
}

// Selects a tab once control is back in the event loop, so that a currentChanged handler does not
// change the tab it is being told about. The index is fixed at the time of the call. The guard
// covers a tab widget deleted meanwhile, and with this as context the call is dropped when the
// dialog is gone.
void IntensityDlga::makeCurrentLater(QTabWidget *tabs, int index)
{
    QPointer<QTabWidget> guard(tabs);
    QMetaObject::invokeMethod(
        this,
        [guard, index] {
            if (guard)
                guard->setCurrentIndex(index);
        },
        Qt::QueuedConnection);
}

void IntensityDlga::buildGroupPage(CustomObject *group)
{
    // Takes a group that is stored in the network or one that this dialog has just created, and no
    // other.
    if (!group || (group->parent() != network && group->parent() != this))
        return;
    // With fewer than two edges there is nothing to count between, and no page is made.
    // currentGroupChanged() notices this by the unchanged number of tabs.
    if (edgeIds.size() < 2)
        return;
    const QString name = group->property("group_name").toString();
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Group name:"), page));
    auto *nameEdit = new QLineEdit(name, page);
    nameEdit->setObjectName(QStringLiteral("name"));
    row->addWidget(nameEdit);
    row->addStretch();
    layout->addLayout(row);
    auto *tabs = new QTabWidget(page);
    tabs->setTabsClosable(true);
    tabs->addTab(new QWidget, tr("Add new"));
    layout->addWidget(tabs);
    dayGroups->insertTab(dayGroups->count() - 1, page, name);
    page->setProperty(dayGroupProperty, QVariant::fromValue(group));
    connect(nameEdit, &QLineEdit::textChanged, this, &IntensityDlga::groupNameChnaged);

    // A group is shared by the junctions of the network, so intervals with another node id are
    // passed over here and stay untouched by accept().
    for (CustomObject *interval : customChildren(group, QStringLiteral("Intensity")))
        if (interval->property("node").toInt() == nodeId)
            buildIntervalPage(tabs, interval);
    // A group without an interval for this junction gets an empty one to fill in. If it stays
    // empty, accept() deletes it again.
    if (tabs->count() == 1)
        buildIntervalPage(tabs, new CustomObject(this));
    // Connected after the interval pages exist, for the same reason as the signals of dayGroups:
    // the selected "Add new" tab would otherwise create an interval.
    connect(tabs, &QTabWidget::tabCloseRequested, this, &IntensityDlga::intensityDeleteRequest);
    connect(tabs, &QTabWidget::currentChanged, this, &IntensityDlga::currentIntensityPageChanged);
    makeCurrentLater(tabs, 0);
}

void IntensityDlga::buildIntervalPage(QTabWidget *tabs, CustomObject *interval)
{
    if (!tabs || !interval || edgeIds.size() < 2)
        return;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Begin:"), page));
    auto *time = new QTimeEdit(page);
    time->setObjectName(QStringLiteral("time"));
    time->setDisplayFormat(QLatin1String(timeDisplayFormat));
    // Reads one or two digits, so both "7:5" and "07:05" give five past seven. A missing or
    // unreadable time leaves the editor at its initial time.
    time->setTime(QTime::fromString(interval->property("time").toString(), QStringLiteral("h:m")));
    row->addWidget(time);
    row->addWidget(new QLabel(tr("Duration, minutes:"), page));
    auto *duration = new QSpinBox(page);
    duration->setObjectName(QStringLiteral("duration"));
    // The range is set before the value, because a spin box's default upper limit of 99 would cut
    // a stored 120 down. The limit of 1440 minutes is one day.
    duration->setRange(1, 1440);
    const int minutes = interval->property("duration").toInt();
    // A missing, unreadable or zero duration converts to 0 and is replaced by an hour.
    duration->setValue(minutes == 0 ? 60 : minutes);
    row->addWidget(duration);
    row->addStretch();
    layout->addLayout(row);

    const int n = edgeIds.size();
    auto *table = new ParametersTable(page);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    table->setItemDelegate(new CarsCountItemDelegate(table));
    table->setRowCount(n);
    table->setColumnCount(n);
    for (int r = 0; r < n; ++r) {
        // An edge that can no longer be found leaves its row and column without titles, and
        // accept() skips those.
        auto *edge = qobject_cast<Edge *>(network->findObject(edgeIds.at(r)));
        if (!edge)
            continue;
        auto *rowTitle = new QTableWidgetItem(edge->printableName());
        // The title shows the name, while the id kept under Qt::UserRole is what accept() reads
        // back. Edges with equal names therefore stay apart.
        rowTitle->setData(Qt::UserRole, edgeIds.at(r));
        table->setVerticalHeaderItem(r, rowTitle);
        auto *columnTitle = new QTableWidgetItem(edge->printableName());
        columnTitle->setData(Qt::UserRole, edgeIds.at(r));
        table->setHorizontalHeaderItem(r, columnTitle);
        // Only the movements of the junction take counts: a pair that no
        // lane connection joins (an arm to itself where the junction does not
        // turn round, an edge that leads into the junction as destination)
        // has a cell that cannot be edited. A count stored there is shown,
        // and can be cleared.
        for (int c = 0; c < n; ++c) {
            if (movements.contains(qMakePair(edgeIds.at(r), edgeIds.at(c))))
                continue;
            auto *cell = new QTableWidgetItem;
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            cell->setBackground(table->palette().brush(QPalette::Disabled, QPalette::Window));
            table->setItem(r, c, cell);
        }
        for (CustomObject *from : customChildren(interval, QStringLiteral("FromEdge"))) {
            // Only the first FromEdge with this id is shown, because the loop ends after it.
            // accept() keeps that same first object and deletes further ones.
            if (from->property("edge_id").toInt() != edgeIds.at(r))
                continue;
            for (CustomObject *to : customChildren(from, QStringLiteral("ToEdge"))) {
                // The destination's position among the edges is its column. A count to an edge
                // that is not at this junction has no column and is not shown.
                const int c = edgeIds.indexOf(to->property("edge_id").toInt());
                if (c < 0)
                    continue;
                QTableWidgetItem *cell = table->item(r, c);
                // A movement has no item until a count is stored or typed, while a locked cell
                // already has one; reusing that keeps its flags and background.
                if (!cell) {
                    cell = new QTableWidgetItem;
                    table->setItem(r, c, cell);
                }
                cell->setData(Qt::DisplayRole,
                              to->property("#text").toString().trimmed().toInt(nullptr, 10));
            }
            break;
        }
    }
    layout->addWidget(table);
    connect(table, &QTableWidget::currentCellChanged, this,
            &IntensityDlga::intensityTableCurCellChanged);
    connect(time, &QTimeEdit::timeChanged, this, &IntensityDlga::startTimeChanged);
    connect(duration, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &IntensityDlga::durationChanged);

    // Inserted before the title is set, since updateIntervalTitle() finds the tab widget through
    // the page's parents.
    tabs->insertTab(tabs->count() - 1, page, QString());
    page->setProperty(intervalProperty, QVariant::fromValue(interval));
    updateIntervalTitle(page);
}

void IntensityDlga::updateIntervalTitle(QWidget *page)
{
    QTabWidget *tabs = tabWidgetOf(page);
    auto *time = page ? page->findChild<QTimeEdit *>(QStringLiteral("time")) : nullptr;
    auto *duration = page ? page->findChild<QSpinBox *>(QStringLiteral("duration")) : nullptr;
    if (!tabs || !time || !duration)
        return;
    const QTime begin = time->time();
    // QTime wraps at midnight: 23:30 with 60 minutes is titled "23:30 - 00:30", and a full day
    // from 08:00 ends at 08:00 again.
    const QTime end = begin.addSecs(duration->value() * 60);
    tabs->setTabText(tabs->indexOf(page), QStringLiteral("%1 - %2").arg(
                                              begin.toString(QStringLiteral("hh:mm")),
                                              end.toString(QStringLiteral("hh:mm"))));
}

void IntensityDlga::groupNameChnaged(const QString &name)
{
    // The edited field lies on the visible page, so the current tab is the one to rename.
    dayGroups->setTabText(dayGroups->currentIndex(), name);
}

void IntensityDlga::startTimeChanged(const QTime &)
{
    // The sender is the time editor, a direct child of the interval's page, so its parent widget
    // is the page whose title changes. durationChanged() relies on the same layout.
    if (auto *w = qobject_cast<QWidget *>(sender()))
        updateIntervalTitle(w->parentWidget());
}

void IntensityDlga::durationChanged(int)
{
    if (auto *w = qobject_cast<QWidget *>(sender()))
        updateIntervalTitle(w->parentWidget());
}

void IntensityDlga::groupDeleteRequest(int index)
{
    // "Add new" has a close button like the other tabs, but a request for it is ignored.
    if (index < 0 || index >= dayGroups->count() - 1)
        return;
    // The group's name comes from the document.
    const QMessageBox::StandardButton answer = ShownText::messageBox(
        this, QMessageBox::Question, tr("Group remove"),
        tr("This action will remove all of the data for the group in the other objects.\n"
           "Delete group of days '%1'?")
            .arg(dayGroups->tabText(index)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Closing the last real page would make "Add new" current and so create a group. Selecting the
    // page before it avoids that. For the only page, at index 0, this is left to happen, so that a
    // new group replaces the closed one.
    if (index == dayGroups->count() - 2 && index > 0)
        dayGroups->setCurrentIndex(index - 1);
    QWidget *page = dayGroups->widget(index);
    CustomObject *group = pageObject(page, dayGroupProperty);
    // Only a stored group has to be deleted by accept(). One created in this dialog remains its
    // child and goes with it.
    if (group && group->parent() == network)
        removedObjects.append(group);
    // removeTab() takes the page out without deleting it, hence the separate deleteLater().
    dayGroups->removeTab(index);
    page->deleteLater();
}

void IntensityDlga::intensityDeleteRequest(int index)
{
    // The slot serves the inner tab widgets of the groups, and the sender tells which one is
    // meant.
    auto *tabs = qobject_cast<QTabWidget *>(sender());
    if (!tabs || index < 0 || index >= tabs->count() - 1)
        return;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Data remove"), tr("Delete current intensity data?"),
                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // As with groups, this keeps "Add new" from becoming current and creating an interval, unless
    // the only page is closed.
    if (index == tabs->count() - 2 && index > 0)
        tabs->setCurrentIndex(index - 1);
    QWidget *page = tabs->widget(index);
    CustomObject *interval = pageObject(page, intervalProperty);
    // A stored interval is a child of its group; one still owned by the dialog needs no entry in
    // the list.
    if (interval && interval->parent() != this)
        removedObjects.append(interval);
    tabs->removeTab(index);
    page->deleteLater();
}

void IntensityDlga::currentGroupChanged(int index)
{
    if (index >= 0 && index == dayGroups->count() - 1) {
        // The counts are compared because buildGroupPage() may add nothing, and then there is no
        // new page to select.
        const int before = dayGroups->count();
        buildGroupPage(new CustomObject(this));
        if (dayGroups->count() > before)
            makeCurrentLater(dayGroups, dayGroups->count() - 2);
    }
    clearHighlighting();
}

void IntensityDlga::currentIntensityPageChanged(int index)
{
    auto *tabs = qobject_cast<QTabWidget *>(sender());
    if (!tabs || index < 0)
        return;
    // With tabs A and "Add new", selecting index 1 inserts the new page there and moves "Add new"
    // to 2. The queued call then selects 3 - 2 = 1, which brings control back to this slot for the
    // new page.
    if (index == tabs->count() - 1) {
        auto *interval = new CustomObject(this);
        interval->setObjectName(QStringLiteral("Intensity"));
        interval->setProperty("node", nodeId);
        const int before = tabs->count();
        buildIntervalPage(tabs, interval);
        if (tabs->count() > before)
            makeCurrentLater(tabs, tabs->count() - 2);
        return;
    }
    clearHighlighting();
    if (auto *table = tabs->widget(index)->findChild<ParametersTable *>())
        table->setCurrentItem(nullptr);
}

// Shows the current cell in the scene: the row's edge green as origin, the column's edge red as
// destination, with the table titles to match. A row or column of -1 means no cell, and a side
// that did not change is not painted again.
void IntensityDlga::intensityTableCurCellChanged(int row, int column, int previousRow,
                                                 int previousColumn)
{
    auto *table = qobject_cast<ParametersTable *>(sender());
    if (!table)
        return;
    const QColor window = table->horizontalHeader()->palette().color(QPalette::Window);
    auto paint = [](QTableWidgetItem *title, const QColor &color) {
        if (title)
            title->setBackground(color);
    };
    // Both resets come before both colourings. Going from row 0, column 1 to row 1, column 0 swaps
    // the roles of two edges, and a reset made later would wipe the new colours.
    if (previousRow >= 0 && previousRow != row) {
        for (GenericGraphicsItem *item : incomingItems.values(previousRow)) {
            item->resetColor();
            item->setSelected(false);
        }
        paint(table->verticalHeaderItem(previousRow), window);
    }
    if (previousColumn >= 0 && previousColumn != column) {
        for (GenericGraphicsItem *item : outgoingItems.values(previousColumn)) {
            item->resetColor();
            item->setSelected(false);
        }
        paint(table->horizontalHeaderItem(previousColumn), window);
    }
    if (row != previousRow) {
        // For row -1 there are no items and no title, so nothing is coloured; the column below
        // behaves alike.
        for (GenericGraphicsItem *item : incomingItems.values(row)) {
            item->setColor(Qt::green);
            item->setSelected(true);
        }
        paint(table->verticalHeaderItem(row), Qt::green);
    }
    // When one move brings row and column to the same edge, its own item is on both sides and ends
    // up red, as the column comes last.
    if (column != previousColumn) {
        for (GenericGraphicsItem *item : outgoingItems.values(column)) {
            item->setColor(Qt::red);
            item->setSelected(true);
        }
        paint(table->horizontalHeaderItem(column), Qt::red);
    }
}

void IntensityDlga::clearHighlighting()
{
    for (GenericGraphicsItem *item : qAsConst(incomingItems)) {
        item->resetColor();
        item->setSelected(false);
    }
    for (GenericGraphicsItem *item : qAsConst(outgoingItems)) {
        item->resetColor();
        item->setSelected(false);
    }
}

// Writes the pages back into the network: first the closed objects are deleted, then the groups
// and intervals are stored, and last each table is matched against the counts its interval already
// has. Stored objects are reused where the edge ids agree.
void IntensityDlga::accept()
{
    // A group closed here may hold intervals that are closed here too.
    for (const QPointer<CustomObject> &object :
         [this] {
             // The guards are made before the first deletion. When a group takes its closed
             // interval with it, that guard turns null, and deleting null does nothing.
             QList<QPointer<CustomObject>> guarded;
             for (CustomObject *o : qAsConst(removedObjects))
                 guarded.append(o);
             return guarded;
         }())
        delete object.data();
    removedObjects.clear();

    // Stops before the last tab, which is "Add new" and has no object.
    for (int g = 0; g < dayGroups->count() - 1; ++g) {
        QWidget *page = dayGroups->widget(g);
        CustomObject *group = pageObject(page, dayGroupProperty);
        if (!group) {
            group = new CustomObject(network);
            network->addItem(group, 0);
        } else if (group->parent() != network) {
            // A group made in this dialog changes owner here; left as the dialog's child, it would
            // be destroyed with it.
            group->setParent(network);
            network->addItem(group, 0);
        }
        group->setObjectName(QStringLiteral("DayGroup"));
        if (auto *name = page->findChild<QLineEdit *>(QStringLiteral("name")))
            group->setProperty("group_name", name->text());

        QTabWidget *tabs = page->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (!tabs)
            continue;
        for (int t = 0; t < tabs->count() - 1; ++t) {
            QWidget *intervalPage = tabs->widget(t);
            CustomObject *interval = pageObject(intervalPage, intervalProperty);
            if (!interval) {
                interval = new CustomObject(group);
                network->addItem(interval, 0);
            } else if (interval->parent() != group) {
                // A new interval moves from the dialog to its group in the same way.
                interval->setParent(group);
                network->addItem(interval, 0);
            }
            interval->setObjectName(QStringLiteral("Intensity"));
            auto *time = intervalPage->findChild<QTimeEdit *>(QStringLiteral("time"));
            auto *duration = intervalPage->findChild<QSpinBox *>(QStringLiteral("duration"));
            // The text follows the editor's "HH:mm" format, for example "07:05", which
            // buildIntervalPage() can read again.
            if (time)
                interval->setProperty("time", time->text());
            if (duration)
                interval->setProperty("duration", duration->text());
            interval->setProperty("node", nodeId);

            // The counts the table still holds keep their objects, and with
            // them their ids; what it no longer holds goes, as does anything
            // else below the interval.
            QList<CustomObject *> stale =
                interval->findChildren<CustomObject *>(QString(), Qt::FindDirectChildrenOnly);
            // Ids are compared as text without surrounding blanks, so an id stored as a number
            // matches the same id stored as a string.
            const auto sameEdge = [](const CustomObject *object, const QVariant &edgeId) {
                return object->property("edge_id").toString().trimmed() == edgeId.toString();
            };
            if (auto *table = intervalPage->findChild<ParametersTable *>()) {
                const int n = qMin(table->rowCount(), table->columnCount());
                for (int r = 0; r < n; ++r) {
                    const QTableWidgetItem *rowTitle = table->verticalHeaderItem(r);
                    // Stored counts of a row without a title are not matched, so they stay in
                    // stale and are deleted below.
                    if (!rowTitle)
                        continue;
                    const QVariant fromId = rowTitle->data(Qt::UserRole);
                    CustomObject *from = nullptr;
                    QList<CustomObject *> formerTo;
                    for (int c = 0; c < n; ++c) {
                        const QTableWidgetItem *columnTitle = table->horizontalHeaderItem(c);
                        const QVariant value = table->cellValue(r, c);
                        if (!columnTitle || !value.isValid())
                            continue;
                        // The origin's object is looked up or created only at the row's first
                        // count. A row without counts creates nothing, and its former FromEdge
                        // stays in stale.
                        if (!from) {
                            for (CustomObject *former : qAsConst(stale)) {
                                if (former->objectName() == QLatin1String("FromEdge")
                                    && sameEdge(former, fromId)) {
                                    from = former;
                                    break;
                                }
                            }
                            if (from) {
                                // Out of stale, the object survives the clean-up. Its former
                                // counts are then tracked one level down in formerTo, which works
                                // the same way.
                                stale.removeOne(from);
                                formerTo = customChildren(from, QStringLiteral("ToEdge"));
                            } else {
                                from = new CustomObject(interval);
                                from->setObjectName(QStringLiteral("FromEdge"));
                                from->setProperty("edge_id", fromId);
                                network->addItem(from, 0);
                            }
                        }
                        const QVariant toId = columnTitle->data(Qt::UserRole);
                        CustomObject *to = nullptr;
                        for (CustomObject *former : qAsConst(formerTo)) {
                            if (sameEdge(former, toId)) {
                                to = former;
                                break;
                            }
                        }
                        if (to) {
                            // What is matched leaves the list, and the rest is deleted after the
                            // row. If the table holds columns 1 and 2 where 1 and 3 were stored, 1
                            // is kept, 2 is created and 3 is deleted.
                            formerTo.removeOne(to);
                            bool isNumber = false;
                            const int stored =
                                to->property("#text").toString().trimmed().toInt(&isNumber, 10);
                            // Numbers are compared, not texts: a stored " 7 " with 7 in the table
                            // stays as written, while a text that is no number is replaced.
                            if (!isNumber || stored != value.toInt())
                                to->setProperty("#text", value.toString());
                        } else {
                            to = new CustomObject(from);
                            to->setObjectName(QStringLiteral("ToEdge"));
                            to->setProperty("edge_id", toId);
                            to->setProperty("#text", value.toString());
                            network->addItem(to, 0);
                        }
                    }
                    // Counts of this edge that the table no longer holds.
                    qDeleteAll(formerTo);
                }
            }
            // Deletes the origins without counts, together with their ToEdge children, and
            // repeated FromEdge objects of the same edge.
            qDeleteAll(stale);
            // Has to follow the deletions, as it asks what is left. An interval without counts is
            // not stored, while its group stays even when it has no intervals.
            if (interval->findChildren<CustomObject *>(QString(), Qt::FindDirectChildrenOnly)
                    .isEmpty())
                delete interval;
        }
    }
    // Closes the dialog last, so that whoever waits for its result finds the network already
    // updated.
    QDialog::accept();
}

KAV_EDITOR_END
