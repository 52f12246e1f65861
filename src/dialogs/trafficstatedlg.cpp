/*
 * Edits a traffic state: default turning percentages, the percentage of single turns at each
 * junction and the input flow of zones. The constructor builds the form, fills it from the given
 * state or from preset values, and only then connects the default boxes. A row of the turn tree is
 * either default, recomputed when the default boxes change, or fixed, kept as entered; the flag
 * lies in column 2 under Qt::UserRole. Selecting a row draws the junction's turns as arrows on the
 * selection layer. Nothing reaches the state before accept(), which refills it from the form.
 */
#include "trafficstatedlg.h"

#include "genericgraphicsitem.h"
#include "layer.h"
#include "modelessexec_p.h"
#include "netedit.h"
#include "networkg.h"
#include "pathfunctions.h"

#include "control/taz.h"
#include "control/trafficstate.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPainterPathStroker>
#include <QPen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using Kavrela::Edge;
using Kavrela::Node;
using Kavrela::Taz;
using Kavrela::TrafficState;

// One turn of the tree: the record the edge made for it, with its two edges
// held so that their removal is seen.
struct TrafficStateDlg::Turn
{
    // Owned by the dialog, not by the edge: it is deleted with its row in removeTurnRow() or in
    // the destructor.
    Edge::Connection *record = nullptr;
    QPointer<Edge> from;
    QPointer<Edge> to;

    // The record itself does not notice when an edge goes away, so this has to be asked before the
    // record or the edges are used.
    bool valid() const { return record && from && to; }
};

namespace {

const QColor arrowColor = Qt::darkRed;
const QColor highlightColor = Qt::green;
const QColor defaultTextColor = Qt::lightGray;
const QColor fixedTextColor = Qt::black;

// An unknown direction gives an empty path and so a row without an icon.
QString turnIcon(int direction)
{
    switch (direction) {
    case Kavrela::Connection::turnaround:
        return QStringLiteral(":/kavrelga/images/turn_turnaround.png");
    case Kavrela::Connection::left:
        return QStringLiteral(":/kavrelga/images/turn_left.png");
    case Kavrela::Connection::straight:
        return QStringLiteral(":/kavrelga/images/turn_straight.png");
    case Kavrela::Connection::right:
        return QStringLiteral(":/kavrelga/images/turn_right.png");
    default:
        return QString();
    }
}

QSpinBox *noButtons(QSpinBox *box)
{
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------
// ReadOnlyDelegate

ReadOnlyDelegate::ReadOnlyDelegate(QTreeWidget *tree) : QItemDelegate(tree), m_tree(tree) {}

ReadOnlyDelegate::~ReadOnlyDelegate() = default;

// Keeps columns 0 and 1 of turn rows from opening an editor, although the row's editable flag
// covers all columns. Junction rows have no parent index and go to the base class unchanged.
bool ReadOnlyDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && index.parent().isValid()) {
        // Reporting the event as handled stops the tree from starting an edit.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::KeyPress && m_tree) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Typing in column 0 or 1 moves the current cell to column 2 and sends the key again,
            // so the first digit typed already lands in the editor. Column 2 has no such delegate,
            // so the key is not passed on a second time.
            const QModelIndex target = index.sibling(index.row(), 2);
            if (target.isValid() && target != index) {
                m_tree->setCurrentIndex(target);
                QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(),
                                key->isAutoRepeat(), ushort(key->count()));
                QCoreApplication::sendEvent(m_tree, &again);
                return true;
            }
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------------------
// TrafficStateDlg

TrafficStateDlg::TrafficStateDlg(Kavrelga::NetEdit *edit, TrafficState *state, QWidget *parent)
    : QDialog(parent), m_edit(edit), m_net(edit ? edit->net() : nullptr), m_state(state),
      m_existing(state != nullptr)
{
    buildForm();

    // Column 0 and 1 of turn rows are not edited.
    turnDataTree->setItemDelegateForColumn(0, new ReadOnlyDelegate(turnDataTree));
    turnDataTree->setItemDelegateForColumn(1, new ReadOnlyDelegate(turnDataTree));

    // The order is turnaround, left, straight, right, as in the other places that build this
    // record. The preset values add up to 100.
    Kavrela::TurnPercentage defaults(1, 9, 70, 20);
    if (state) {
        defaults = state->defaultTurnPercentage();
        const int index = vehType->findData(int(state->vehicleType()));
        // The class is searched by its stored value and not by position. If it is not in the list,
        // the box keeps its current entry.
        if (index >= 0)
            vehType->setCurrentIndex(index);
        name->setText(state->objectName());
        startTime->setTime(state->startTime());
        duration->setValue(state->duration());
    } else {
        const int index = vehType->findData(1);
        if (index >= 0)
            vehType->setCurrentIndex(index);
        duration->setValue(3600);
    }
    def_left->setValue(defaults.percent[Kavrela::Connection::left]);
    def_right->setValue(defaults.percent[Kavrela::Connection::right]);
    def_straight->setValue(defaults.percent[Kavrela::Connection::straight]);
    def_turnaround->setValue(defaults.percent[Kavrela::Connection::turnaround]);

    if (m_net)
        m_selectionLayer = m_net->layer(Kavrelga::Networkg::layerSelection);
    // The default boxes must be filled by now, because the tree computes its default rows from
    // them.
    buildTurnTree(state);
    buildZoneRows(state);

    // Connected after the boxes were filled, so loading a state does not start the timer and
    // recompute the rows.
    for (QSpinBox *box : {def_turnaround, def_left, def_straight, def_right})
        connect(box, SIGNAL(valueChanged(int)), this, SLOT(onDefValueChanged(int)));
    connect(m_timer, SIGNAL(timeout()), this, SLOT(onDefValueChangedTimeout()));
    // One second without a further change has to pass before new defaults are applied.
    m_timer->setInterval(1000);

    wireViews();

    // Objects removed while the dialog runs leave it; the dialog of a
    // removed state closes without a change.
    if (m_net)
        connect(m_net.data(), &Kavrela::Network::objectRemoved, this,
                &TrafficStateDlg::networkObjectRemoved);
}

TrafficStateDlg::~TrafficStateDlg()
{
    // Makes the connection items hidden for the shown junction visible again. It also has to run
    // before the turns are deleted, as the arrows are keyed by them.
    clearShownJunction(true);
    for (Turn *turn : qAsConst(m_turns)) {
        delete turn->record;
        delete turn;
    }
    m_turns.clear();
}

void TrafficStateDlg::buildForm()
{
    setObjectName(QStringLiteral("TrafficStateDlg"));
    setWindowTitle(tr("Traffic state data"));
    resize(810, 522);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    layout->addLayout(top);

    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("name"));
    top->addWidget(new QLabel(tr("Name:"), this), 0, 0);
    top->addWidget(name, 0, 1);

    vehType = new QComboBox(this);
    vehType->setObjectName(QStringLiteral("vehType"));
    const QMetaEnum classes = QMetaEnum::fromType<Kavrela::Lane::VehicleClass>();
    for (int i = 0; i < classes.keyCount(); ++i) {
        const QString key = QString::fromLatin1(classes.key(i));
        // The shown text may be translated, so the numeric value is stored beside it; loading and
        // saving use only that value.
        vehType->addItem(m_edit ? m_edit->dn(key) : key, classes.value(i));
    }
    top->addWidget(new QLabel(tr("Vehicle type:"), this), 0, 2);
    top->addWidget(vehType, 0, 3);

    startTime = new QTimeEdit(this);
    startTime->setObjectName(QStringLiteral("startTime"));
    top->addWidget(new QLabel(tr("Time:"), this), 1, 0);
    top->addWidget(startTime, 1, 1);

    duration = new QSpinBox(this);
    duration->setObjectName(QStringLiteral("duration"));
    // Has to be set before a duration is loaded: the spin box would otherwise stop at 99.
    duration->setMaximum(86400);
    top->addWidget(new QLabel(tr("Duration, sec:"), this), 1, 2);
    top->addWidget(duration, 1, 3);

    lockZoom = new QCheckBox(tr("Lock zoom:"), this);
    lockZoom->setObjectName(QStringLiteral("lockZoom"));
    lockedZoom = noButtons(new QSpinBox(this));
    lockedZoom->setObjectName(QStringLiteral("lockedZoom"));
    lockedZoom->setEnabled(false);
    // The locked zoom can be edited only while the lock is on; otherwise it follows the map, see
    // onMapZoomChanged().
    connect(lockZoom, &QCheckBox::toggled, lockedZoom, &QWidget::setEnabled);
    currentZoom = noButtons(new QSpinBox(this));
    currentZoom->setObjectName(QStringLiteral("currentZoom"));
    currentZoom->setEnabled(false);
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(tr("Current map zoom:"), this));
    zoomRow->addWidget(currentZoom);
    zoomRow->addWidget(lockZoom);
    zoomRow->addWidget(lockedZoom);
    zoomRow->addStretch();
    layout->addLayout(zoomRow);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget);

    auto *turnsPage = new QWidget(tabWidget);
    auto *turnsLayout = new QVBoxLayout(turnsPage);
    auto *groupBox = new QGroupBox(tr("Default turning percentage"), turnsPage);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *defaults = new QHBoxLayout(groupBox);
    // Takes the pointer by reference, so the call fills the member itself.
    auto makeDefault = [&](QSpinBox *&box, const char *objectName, const QString &label) {
        box = new QSpinBox(groupBox);
        box->setObjectName(QLatin1String(objectName));
        box->setRange(0, 100);
        defaults->addWidget(new QLabel(label, groupBox));
        defaults->addWidget(box);
    };
    makeDefault(def_turnaround, "def_turnaround", tr("turnaround:"));
    makeDefault(def_left, "def_left", tr("left:"));
    makeDefault(def_straight, "def_straight", tr("straight:"));
    makeDefault(def_right, "def_right", tr("right:"));
    fixDefValues = new QCheckBox(tr("Fix values"), groupBox);
    fixDefValues->setObjectName(QStringLiteral("fixDefValues"));
    fixDefValues->setChecked(true);
    defaults->addWidget(fixDefValues);
    turnsLayout->addWidget(groupBox);

    fixValues = new QCheckBox(tr("Fix values"), turnsPage);
    fixValues->setObjectName(QStringLiteral("fixValues"));
    fixValues->setChecked(true);
    turnsLayout->addWidget(fixValues);

    turnDataTree = new QTreeWidget(turnsPage);
    turnDataTree->setObjectName(QStringLiteral("turnDataTree"));
    turnDataTree->setColumnCount(3);
    turnDataTree->setHeaderLabels({tr("Junction"), tr("Maneuver"), tr("Turning pecentage")});
    turnDataTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed);
    turnDataTree->setAlternatingRowColors(true);
    turnsLayout->addWidget(turnDataTree);
    tabWidget->addTab(turnsPage, tr("Turning percentage"));

    auto *flowsPage = new QWidget(tabWidget);
    auto *flowsLayout = new QVBoxLayout(flowsPage);
    inputFlowTable = new QTableWidget(0, 2, flowsPage);
    inputFlowTable->setObjectName(QStringLiteral("inputFlowTable"));
    inputFlowTable->setHorizontalHeaderLabels({tr("TAZ"), tr("flow, veh/h")});
    flowsLayout->addWidget(inputFlowTable);
    tabWidget->addTab(flowsPage, tr("Input flows"));
    tabWidget->setCurrentIndex(0);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &TrafficStateDlg::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &TrafficStateDlg::reject);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("defValueTimer"));

    // Connects the on_<object name>_<signal> slots, so it must come after the widgets exist and
    // have their names. From here on changes in the tree reach on_turnDataTree_itemChanged().
    QMetaObject::connectSlotsByName(this);
}

// Creates one top row for each junction that has turns, with a child row for each turn of its
// incoming edges. Default percentages are worked out per incoming edge, because makeFlow() gets
// the turns of one edge at a time.
void TrafficStateDlg::buildTurnTree(TrafficState *state)
{
    if (!m_net)
        return;
    const Kavrela::TurnPercentage defaults(def_turnaround->value(), def_left->value(),
                                           def_straight->value(), def_right->value());
    const QList<Node *> nodes = m_net->findChildren<Node *>();
    // The slot for edited cells is already connected and would take the filling of the rows for
    // user input.
    const bool blocked = turnDataTree->blockSignals(true);
    for (Node *node : nodes) {
        if (node->type() == Node::DeadEnd)
            continue;
        QTreeWidgetItem *junction = nullptr;
        const QList<Edge *> edges = node->edges();
        for (Edge *edge : edges) {
            // Only edges that end at this node lead into its turns; the outgoing ones are met at
            // their other end.
            if (!edge || edge->end() != node)
                continue;
            // The dialog takes over these records and deletes them later through their Turn.
            QList<Edge::Connection *> records = edge->connections();
            if (records.isEmpty())
                continue;
            Edge::Connection::makeFlow(records, defaults);
            // The junction row is made at the first edge with turns, so a node without turns does
            // not appear.
            if (!junction) {
                junction = new QTreeWidgetItem(turnDataTree);
                junction->setText(0, node->printableName());
                junction->setData(0, Qt::UserRole,
                                  QVariant::fromValue(static_cast<QObject *>(node)));
                m_junctions.insert(junction, node);
            }
            for (Edge::Connection *record : qAsConst(records)) {
                auto *row = new QTreeWidgetItem(junction);
                row->setFlags(row->flags() | Qt::ItemIsEditable);
                row->setIcon(0, QIcon(turnIcon(record->type())));
                // For example "12 -> 15" for a turn from edge 12 to edge 15; a missing edge is
                // shown as 0.
                row->setText(1, QStringLiteral("%1 -> %2")
                                    .arg(record->from() ? record->from()->id() : 0)
                                    .arg(record->to() ? record->to()->id() : 0));
                auto *turn = new Turn;
                turn->record = record;
                turn->from = record->from();
                turn->to = record->to();
                m_turns.insert(row, turn);
                const TrafficState::EdgePair pair(record->from(), record->to());
                // A percentage stored in the state becomes a fixed row; a turn the state does not
                // know gets the computed share and stays default.
                if (state && state->turnsData().contains(pair))
                    setRowValue(row, state->turnsData().value(pair), false);
                else
                    setRowValue(row, record->flowPercent(), true);
            }
        }
    }
    turnDataTree->blockSignals(blocked);
}

// A flow of 0 is shown as an empty cell, and accept() reads an empty cell as no flow. The title
// item is the key under which the zone is found again.
void TrafficStateDlg::addZoneRow(Taz *zone, int flow)
{
    const int row = inputFlowTable->rowCount();
    inputFlowTable->insertRow(row);
    auto *title = new QTableWidgetItem(zone->printableName());
    title->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(zone)));
    // Without the enabled and editable flags the zone name cannot be changed in the table.
    title->setFlags(Qt::ItemIsSelectable);
    inputFlowTable->setItem(row, 0, title);
    inputFlowTable->setItem(row, 1, new QTableWidgetItem(flow ? QString::number(flow) : QString()));
    m_zones.insert(title, zone);
}

// Zones of the state come first and are listed even if they have no source edges now, so their
// flow is not lost on saving. Zones of the network follow if they have source edges and are not
// listed yet.
void TrafficStateDlg::buildZoneRows(TrafficState *state)
{
    QList<Taz *> listed;
    if (state) {
        const QList<Taz *> zones = state->tazList();
        for (Taz *zone : zones) {
            if (!zone || listed.contains(zone))
                continue;
            addZoneRow(zone, state->inputFlow(zone));
            listed.append(zone);
        }
    }
    if (!m_net)
        return;
    const QList<Taz *> zones = m_net->findChildren<Taz *>();
    for (Taz *zone : zones) {
        if (listed.contains(zone) || !zone->hasSourceEdges())
            continue;
        addZoneRow(zone, 0);
        listed.append(zone);
    }
}

// Views are addressed by the names of their signals, properties and methods, so a plain
// QGraphicsView without a zoom is simply passed over.
void TrafficStateDlg::wireViews()
{
    if (!m_net || !m_net->scene())
        return;
    const QList<QGraphicsView *> views = m_net->scene()->views();
    for (QGraphicsView *view : views) {
        if (view->metaObject()->indexOfSignal("zoomChanged(int)") >= 0)
            connect(view, SIGNAL(zoomChanged(int)), this, SLOT(onMapZoomChanged(int)));
        const int zoom = viewZoom(view);
        // 0 stands for a view that reports no zoom. With several views the last one that reports a
        // zoom sets both boxes.
        if (zoom != 0) {
            currentZoom->setValue(zoom);
            lockedZoom->setValue(zoom);
        }
    }
}

// Tries the property first and then an invokable method zoom(). If the view has neither, the
// result is 0.
int TrafficStateDlg::viewZoom(QGraphicsView *view) const
{
    const QVariant property = view->property("zoom");
    if (property.isValid())
        return property.toInt();
    int zoom = 0;
    if (view->metaObject()->indexOfMethod("zoom()") >= 0)
        QMetaObject::invokeMethod(view, "zoom", Q_RETURN_ARG(int, zoom));
    return zoom;
}

void TrafficStateDlg::fitViews(const QRectF &rect, int zoom)
{
    if (!m_net || !m_net->scene())
        return;
    const QList<QGraphicsView *> views = m_net->scene()->views();
    for (QGraphicsView *view : views) {
        // The lookup compares the exact normalized signature, so the string may hold no spaces and
        // has to change together with the method.
        if (view->metaObject()->indexOfMethod("fitInViewZ(QRectF,int)") >= 0)
            QMetaObject::invokeMethod(view, "fitInViewZ", Q_ARG(QRectF, rect), Q_ARG(int, zoom));
    }
}

void TrafficStateDlg::onMapZoomChanged(int zoom)
{
    currentZoom->setValue(zoom);
    // While the lock is off the locked value follows the map, so switching the lock on freezes the
    // zoom just seen.
    if (!lockZoom->isChecked())
        lockedZoom->setValue(zoom);
}

// Null for a new state until accept() has created it, and null again once the state has been
// removed.
Kavrela::TrafficState *TrafficStateDlg::trafficState() const
{
    return m_state.data();
}

int TrafficStateDlg::exec()
{
    return Kavrelga::execModeless(this);
}

QTreeWidgetItem *TrafficStateDlg::junctionRow(Node *node) const
{
    // By the node itself: two junctions may share a printable name.
    for (int i = 0; i < turnDataTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = turnDataTree->topLevelItem(i);
        if (m_junctions.value(row) == node)
            return row;
    }
    return nullptr;
}

// Takes down the drawing of the shown junction. Pass false when the junction itself is being
// removed, so that its connections are no longer touched.
void TrafficStateDlg::clearShownJunction(bool restoreItems)
{
    if (restoreItems && m_shownJunction && m_net) {
        const QList<Kavrela::Connection *> connections = m_shownJunction->connections();
        for (Kavrela::Connection *connection : connections) {
            if (QGraphicsItem *item = m_net->object2item(connection))
                item->setVisible(true);
        }
    }
    // Arrows go with the selection layer when the scene network clears it.
    if (m_selectionLayer) {
        for (QGraphicsPathItem *arrow : qAsConst(m_arrows))
            delete arrow;
    }
    m_arrows.clear();
    m_highlighted = nullptr;
    m_shownJunction = nullptr;
}

// Replaces the drawn junction: the old drawing is cleared, the views move to the node, one arrow
// is drawn per valid turn, and the network's own connection items are hidden so that the arrows
// stand in their place. A null node only clears.
void TrafficStateDlg::showJunctionTurns(Node *node)
{
    if (node == m_shownJunction.data())
        return;
    // The second condition covers a junction that was deleted meanwhile: its guarded pointer is
    // null, but its arrows may still be there.
    if (m_shownJunction || !m_arrows.isEmpty())
        clearShownJunction(true);
    m_shownJunction = node;
    if (!node || !m_net)
        return;

    Kavrelga::GenericGraphicsItem *nodeItem = m_net->object2item(node);
    if (nodeItem && nodeItem->scene()) {
        const int zoom = lockZoom->isChecked() ? lockedZoom->value() : 20;
        fitViews(nodeItem->sceneBoundingRect(), zoom);
    }

    if (QTreeWidgetItem *junction = junctionRow(node)) {
        for (int i = 0; i < junction->childCount(); ++i) {
            QTreeWidgetItem *row = junction->child(i);
            Turn *turn = m_turns.value(row);
            if (!turn || !turn->valid())
                continue;
            if (QGraphicsPathItem *arrow = createTurnArrow(*turn)) {
                // The arrow has to be in the table first, because updateTurnLabel() looks it up
                // there to replace the initial "100%".
                m_arrows.insert(turn, arrow);
                updateTurnLabel(row);
            }
        }
    }

    const QList<Kavrela::Connection *> connections = node->connections();
    for (Kavrela::Connection *connection : connections) {
        if (QGraphicsItem *item = m_net->object2item(connection))
            item->setVisible(false);
    }
}

// Draws one turn in plane coordinates and converts the finished outline to scene coordinates.
// Returns null if the turn has no geometry or there is nowhere to draw it. The arrow belongs to
// the selection layer, while circle and label belong to the arrow.
QGraphicsPathItem *TrafficStateDlg::createTurnArrow(const Turn &turn)
{
    const Kavrela::GeoPolyline &skeleton = turn.record->skeleton();
    if (skeleton.isEmpty() || !m_net || !m_net->scene() || !m_selectionLayer)
        return nullptr;
    // The last 2 units are left for the arrow head. A skeleton of length 10 gives a body from 0 to
    // 8 and a head from 8 to 10. At a length of 2 or less there is no body, and only circle and
    // label are seen.
    const double length = skeleton.length();
    const Kavrela::GeoPolyline body =
        length > 2 ? skeleton.part(0, length - 2) : Kavrela::GeoPolyline();

    QPainterPath line;
    if (body.count() > 0) {
        line.moveTo(body.at(0));
        for (int i = 1; i < body.count(); ++i)
            line.lineTo(body.at(i));
    }
    QPainterPathStroker stroker;
    stroker.setWidth(1.0);
    QPainterPath path = body.count() >= 2 ? stroker.createStroke(line) : QPainterPath();
    if (body.count() >= 2) {
        const QLineF last = body.lastLine();
        QTransform frame;
        frame.translate(last.p2().x(), last.p2().y());
        // QLineF counts angles counterclockwise and QTransform rotates clockwise, both with y
        // pointing down, hence the minus sign. A line towards (0, 1) has the angle 270, and the
        // tip (2, 0) turned by -270 becomes (0, 2), which is along the line.
        frame.rotate(-last.angle());
        QPolygonF head;
        head << QPointF(0, -0.8) << QPointF(2, 0) << QPointF(0, 0.8) << QPointF(0, -0.8);
        path.addPolygon(frame.map(head));
        path.closeSubpath();
    }
    // Where the head and the stroke overlap, the default odd-even rule would leave holes.
    path.setFillRule(Qt::WindingFill);
    Kavrelga::xyPathToGeo(path, m_net->geoUtil());

    auto *arrow = new QGraphicsPathItem(path, m_selectionLayer.data());
    arrow->setPen(Qt::NoPen);
    arrow->setBrush(QBrush(arrowColor, Qt::SolidPattern));

    // The label sits at half the length of the body; a turn without a body uses the start of the
    // skeleton instead.
    QPointF middle = skeleton.constFirst();
    if (body.count() >= 2)
        body.lineAtDistance(body.length() / 2, true, &middle);
    else if (body.count() == 1)
        middle = body.at(0);
    // The circle is measured as a square of 2 by 2 in the plane, converted like the arrow, and its
    // bounding box becomes the ellipse.
    QPainterPath circlePath;
    circlePath.addRect(QRectF(middle.x() - 1, middle.y() - 1, 2, 2));
    Kavrelga::xyPathToGeo(circlePath, m_net->geoUtil());
    const QRectF circleRect = circlePath.boundingRect();
    auto *circle = new QGraphicsEllipseItem(circleRect, arrow);
    circle->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    QPen pen(Qt::black, 1, Qt::SolidLine);
    // A cosmetic pen keeps its width of one pixel at any zoom.
    pen.setCosmetic(true);
    circle->setPen(pen);

    auto *label = new QGraphicsTextItem(arrow);
    // "100%" is the widest value a label can show, so a scale that fits it also fits the shorter
    // ones set later.
    label->setHtml(QStringLiteral("<center>100%</center>"));
    const QList<QGraphicsView *> views = m_net->scene()->views();
    for (QGraphicsView *view : views) {
        const QRectF onView = view->mapFromScene(circleRect).boundingRect();
        const QRectF labelRect = label->boundingRect();
        if (labelRect.width() <= 0 || labelRect.height() <= 0)
            continue;
        // The smaller ratio keeps the text inside the circle both ways. A circle of 40 by 40
        // pixels and a text of 50 by 25 give min(0.8, 1.6) = 0.8, so the text takes 40 by 20.
        const double s = std::min(onView.width() / labelRect.width(),
                                  onView.height() / labelRect.height());
        bool invertible = false;
        // The sizes above are in pixels of the view, and the inverse of its transform turns them
        // back into scene units. With several views the last one that can be used decides.
        QTransform transform = view->transform().inverted(&invertible);
        if (!invertible)
            continue;
        transform.translate((labelRect.width() * s - onView.width()) / 2,
                            (onView.height() - labelRect.height() * s) / 2);
        transform.scale(s, s);
        label->setTransform(transform);
        // Without a text width the center tag has no line to center in.
        label->setTextWidth(labelRect.width());
    }
    label->setPos(circleRect.bottomLeft());
    return arrow;
}

void TrafficStateDlg::paintArrow(QGraphicsPathItem *arrow, const QColor &color, double z)
{
    arrow->setBrush(QBrush(color, Qt::SolidPattern));
    const QList<QGraphicsItem *> children = arrow->childItems();
    for (QGraphicsItem *child : children) {
        if (auto *circle = qgraphicsitem_cast<QGraphicsEllipseItem *>(child)) {
            // pen() returns a copy, so the changed pen has to be set again; its cosmetic flag is
            // kept this way.
            QPen pen = circle->pen();
            pen.setColor(color);
            circle->setPen(pen);
        }
    }
    arrow->setZValue(z);
}

// Copies column 2 of the row into the label of its arrow. Rows of junctions that are not drawn
// have no arrow and are passed over.
void TrafficStateDlg::updateTurnLabel(QTreeWidgetItem *row)
{
    QGraphicsPathItem *arrow = m_arrows.value(m_turns.value(row));
    if (!arrow)
        return;
    const QList<QGraphicsItem *> children = arrow->childItems();
    for (QGraphicsItem *child : children) {
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(child))
            text->setHtml(QStringLiteral("<center>%1%</center>").arg(row->text(2)));
    }
}

// Writes number, default flag and colour together, so grey text goes with a default row and black
// with a fixed one. These writes raise itemChanged, so the caller must have set m_updating or
// blocked the tree's signals.
void TrafficStateDlg::setRowValue(QTreeWidgetItem *row, int value, bool isDefault)
{
    row->setData(2, Qt::EditRole, value);
    row->setData(2, Qt::UserRole, isDefault);
    row->setForeground(2, QBrush(isDefault ? defaultTextColor : fixedTextColor));
}

void TrafficStateDlg::on_turnDataTree_currentItemChanged(QTreeWidgetItem *current,
                                                         QTreeWidgetItem *)
{
    if (!current)
        return;
    QTreeWidgetItem *junction = current->parent() ? current->parent() : current;
    // A turn row shows the junction it belongs to. This call may also drop the previous arrows and
    // reset m_highlighted, so the arrow is looked up afterwards.
    showJunctionTurns(m_junctions.value(junction).data());
    if (!current->parent())
        return;
    QGraphicsPathItem *arrow = m_arrows.value(m_turns.value(current));
    if (arrow && arrow == m_highlighted)
        return;
    if (m_highlighted)
        paintArrow(m_highlighted, arrowColor, 0);
    m_highlighted = nullptr;
    if (arrow) {
        // The z value of 0.1 lifts the chosen arrow above its neighbours, which lie at 0.
        paintArrow(arrow, highlightColor, 0.1);
        m_highlighted = arrow;
    }
}

// Moves the values towards a sum of 100 without touching the one at index fixed. For {1, 9, 80,
// 20} with 80 fixed the sum is 110 and the step -10 / 3 = -3, which gives {0, 6, 80, 17}. The sum
// is now 103, so -3 is left. The first value cannot take it without falling below 0, so the second
// drops to 3 and the sum is 100.
void TrafficStateDlg::balance(QList<int> &values, int fixed, int maximum) const
{
    const int n = values.size() - 1;
    if (n < 1)
        return;
    int sum = 0;
    for (int v : qAsConst(values))
        sum += v;
    const int r = 100 - sum;
    // A difference smaller than the number of other values would give a step of 0, so it goes
    // whole to the first of them. With three others, a difference of 2 adds 2 to one value.
    const int step = std::abs(r) >= n ? r / n : r;
    bool first = true;
    for (int i = 0; i < values.size(); ++i) {
        if (i == fixed)
            continue;
        if (std::abs(r) >= n || first)
            values[i] = std::min(maximum, std::max(0, values[i] + step));
        first = false;
    }
    sum = 0;
    for (int v : qAsConst(values))
        sum += v;
    if (sum == 100)
        return;
    const int diff = 100 - sum;
    for (int i = 0; i < values.size(); ++i) {
        // The rest left by rounding or by the limits goes to the first value that stays at or
        // above 0 with it.
        if (i == fixed || values[i] + diff < 0)
            continue;
        values[i] = std::min(maximum, values[i] + diff);
        break;
    }
}

void TrafficStateDlg::on_turnDataTree_itemChanged(QTreeWidgetItem *item, int column)
{
    // m_updating keeps out the changes this slot and recalculateDefaultTurns() make themselves;
    // without it each written row would start another round of balancing.
    if (m_updating || column != 2 || !fixValues->isChecked() || !item || !item->parent())
        return;
    Turn *edited = m_turns.value(item);
    if (!edited || !edited->valid())
        return;

    m_updating = true;
    // The entry is held between 0 and 100, and text that is not a number counts as 0.
    const int v = std::min(100, std::max(0, item->data(2, Qt::EditRole).toInt()));
    setRowValue(item, v, false);
    updateTurnLabel(item);

    // Percentages belong together per incoming edge, so the balance covers only the rows of this
    // junction that start from the same edge.
    QList<QTreeWidgetItem *> siblings;
    QTreeWidgetItem *junction = item->parent();
    for (int i = 0; i < junction->childCount(); ++i) {
        QTreeWidgetItem *row = junction->child(i);
        Turn *turn = m_turns.value(row);
        if (turn && turn->valid() && turn->from == edited->from)
            siblings.append(row);
    }
    if (siblings.size() >= 2) {
        QList<int> values;
        for (QTreeWidgetItem *row : qAsConst(siblings))
            values.append(row->data(2, Qt::EditRole).toInt());
        const QList<int> before = values;
        balance(values, siblings.indexOf(item), 100);
        for (int i = 0; i < siblings.size(); ++i) {
            if (siblings.at(i) == item)
                continue;
            // The siblings become fixed as well, even those whose number did not change. Later
            // changes of the defaults then leave the whole group alone, and accept() stores all of
            // it.
            setRowValue(siblings.at(i), values.at(i), false);
            if (values.at(i) != before.at(i))
                updateTurnLabel(siblings.at(i));
        }
    }
    m_updating = false;
}

void TrafficStateDlg::onDefValueChanged(int)
{
    // Values written back by the balancing are not user input and must not start the timer again.
    if (m_balancing)
        return;
    // Each change restarts the wait, so typing several digits or holding an arrow key leads to one
    // recalculation. The box changed last is remembered as the one to keep.
    m_timer->start();
    m_timer->setProperty("fix_value", QVariant::fromValue(sender()));
}

void TrafficStateDlg::onDefValueChangedTimeout()
{
    // The timer repeats by default and would otherwise run this every second.
    m_timer->stop();
    if (fixDefValues->isChecked()) {
        auto *fixedBox = qobject_cast<QSpinBox *>(m_timer->property("fix_value").value<QObject *>());
        m_timer->setProperty("fix_value", QVariant());
        // The same order as in TurnPercentage. The index of the remembered box tells balance()
        // which value must stay.
        const QList<QSpinBox *> boxes = {def_turnaround, def_left, def_straight, def_right};
        m_balancing = true;
        QList<int> values;
        for (QSpinBox *box : boxes)
            values.append(box->value());
        balance(values, boxes.indexOf(fixedBox), 100);
        for (int i = 0; i < boxes.size(); ++i)
            boxes.at(i)->setValue(values.at(i));
        m_balancing = false;
    }
    // Runs whether or not the boxes were balanced, so unbalanced defaults reach the tree as they
    // are.
    recalculateDefaultTurns();
}

// Recomputes the rows still marked as default. They are grouped by incoming edge, and makeFlow()
// sees only the default records of that edge, not its fixed ones.
void TrafficStateDlg::recalculateDefaultTurns()
{
    const Kavrela::TurnPercentage record(def_turnaround->value(), def_left->value(),
                                         def_straight->value(), def_right->value());
    m_updating = true;
    for (int i = 0; i < turnDataTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *junction = turnDataTree->topLevelItem(i);
        // Default rows by incoming edge, in row order.
        QList<Edge *> order;
        QHash<Edge *, QList<QTreeWidgetItem *>> groups;
        for (int j = 0; j < junction->childCount(); ++j) {
            QTreeWidgetItem *row = junction->child(j);
            Turn *turn = m_turns.value(row);
            if (!turn || !turn->valid() || !row->data(2, Qt::UserRole).toBool())
                continue;
            if (!groups.contains(turn->from))
                order.append(turn->from);
            groups[turn->from].append(row);
        }
        for (Edge *from : qAsConst(order)) {
            const QList<QTreeWidgetItem *> rows = groups.value(from);
            QList<Edge::Connection *> records;
            for (QTreeWidgetItem *row : rows)
                records.append(m_turns.value(row)->record);
            Edge::Connection::makeFlow(records, record);
            for (QTreeWidgetItem *row : rows) {
                // Only the number is written; the default flag and the grey colour stay as they
                // are.
                row->setData(2, Qt::EditRole, m_turns.value(row)->record->flowPercent());
                updateTurnLabel(row);
            }
        }
    }
    m_updating = false;
}

// Checks the form, then clears the state and writes it anew from the widgets. Without a name the
// dialog stays open and the state is untouched.
void TrafficStateDlg::accept()
{
    if (name->text().isEmpty()) {
        QMessageBox::warning(this, tr("Warning"), tr("You must specify traffic state name"),
                             QMessageBox::Ok);
        return;
    }
    if (m_existing && !m_state) {
        // The state was removed while the dialog was open.
        reject();
        return;
    }
    if (!m_state)
        m_state = new TrafficState;
    TrafficState *state = m_state.data();
    state->clear();
    state->setObjectName(name->text());
    state->setVehicleType(Kavrela::Lane::VehicleClass(vehType->currentData().toInt()));
    state->setStartTime(startTime->time());
    state->setDuration(duration->value());
    state->setDefaultTurnPercentage(Kavrela::TurnPercentage(
        def_turnaround->value(), def_left->value(), def_straight->value(), def_right->value()));

    for (int i = 0; i < turnDataTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *junction = turnDataTree->topLevelItem(i);
        for (int j = 0; j < junction->childCount(); ++j) {
            QTreeWidgetItem *row = junction->child(j);
            Turn *turn = m_turns.value(row);
            // Default rows are not stored. They are computed again from the default percentages
            // when the state is next opened.
            if (!turn || !turn->valid() || row->data(2, Qt::UserRole).toBool())
                continue;
            state->setTurnPercentage(turn->from, turn->to, row->data(2, Qt::EditRole).toInt());
        }
    }
    for (int i = 0; i < inputFlowTable->rowCount(); ++i) {
        QTableWidgetItem *title = inputFlowTable->item(i, 0);
        Taz *zone = m_zones.value(title).data();
        QTableWidgetItem *flowItem = inputFlowTable->item(i, 1);
        // A zone removed from the network is null here through its guarded pointer.
        if (!zone || !flowItem)
            continue;
        bool ok = false;
        const int flow = flowItem->text().toInt(&ok);
        // An empty cell, other text and 0 all mean no flow, so the zone gets no entry.
        if (ok && flow != 0)
            state->setInputFlow(zone, flow);
    }
    QDialog::accept();
}

void TrafficStateDlg::on_inputFlowTable_currentItemChanged(QTableWidgetItem *current,
                                                           QTableWidgetItem *)
{
    if (!current || !m_net)
        return;
    // Only the title in column 0 is a key of m_zones, so a click on the flow cell has to go
    // through its row.
    QTableWidgetItem *title = inputFlowTable->item(current->row(), 0);
    Taz *zone = m_zones.value(title).data();
    if (!zone)
        return;
    Kavrelga::GenericGraphicsItem *item = m_net->object2item(zone);
    if (!item || !item->scene())
        return;
    const int zoom = lockZoom->isChecked() ? lockedZoom->value() : 18;
    fitViews(item->sceneBoundingRect(), zoom);
}

// Removes a row with all that hangs on it. The arrow is taken out first, because the turn is its
// key. Callers block the tree's signals, since deleting the current row would otherwise select
// another one in the middle of the removal.
void TrafficStateDlg::removeTurnRow(QTreeWidgetItem *row)
{
    Turn *turn = m_turns.take(row);
    if (turn) {
        if (QGraphicsPathItem *arrow = m_arrows.take(turn)) {
            if (arrow == m_highlighted)
                m_highlighted = nullptr;
            // If the layer is gone, it has already deleted the arrow.
            if (m_selectionLayer)
                delete arrow;
        }
        delete turn->record;
        delete turn;
    }
    delete row;
}

// Takes a removed object out of the dialog. The casts only work while the object still has its
// full type, so the signal has to come before its destruction.
void TrafficStateDlg::networkObjectRemoved(Kavrela::NetObject *obj)
{
    if (!obj)
        return;
    if (m_existing && obj == m_state.data()) {
        // Cleared first, so that trafficState() no longer returns the removed state once the
        // dialog has closed.
        m_state = nullptr;
        reject();
        return;
    }
    const bool blocked = turnDataTree->blockSignals(true);
    if (auto *node = qobject_cast<Node *>(obj)) {
        if (node == m_shownJunction.data())
            clearShownJunction(false);
        if (QTreeWidgetItem *junction = junctionRow(node)) {
            while (junction->childCount() > 0)
                removeTurnRow(junction->child(0));
            // The entry has to go before the row it is keyed by is deleted.
            m_junctions.remove(junction);
            delete junction;
        }
    } else if (auto *edge = qobject_cast<Edge *>(obj)) {
        // Both loops run backwards, so removing a row does not shift those still to be visited. An
        // edge can appear at both of its ends, so the search goes through the whole tree.
        for (int i = turnDataTree->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *junction = turnDataTree->topLevelItem(i);
            for (int j = junction->childCount() - 1; j >= 0; --j) {
                Turn *turn = m_turns.value(junction->child(j));
                if (turn && (turn->from.data() == edge || turn->to.data() == edge))
                    removeTurnRow(junction->child(j));
            }
        }
    } else if (auto *zone = qobject_cast<Taz *>(obj)) {
        for (int i = inputFlowTable->rowCount() - 1; i >= 0; --i) {
            QTableWidgetItem *title = inputFlowTable->item(i, 0);
            if (m_zones.value(title).data() == zone) {
                // removeRow() deletes the title item, so its entry in m_zones is removed while the
                // pointer is still good.
                m_zones.remove(title);
                const bool tableBlocked = inputFlowTable->blockSignals(true);
                inputFlowTable->removeRow(i);
                inputFlowTable->blockSignals(tableBlocked);
            }
        }
    }
    turnDataTree->blockSignals(blocked);
}
