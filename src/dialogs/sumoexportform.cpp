/*
 * Builds the widgets of the export dialog, lays them out and wires the parts that depend on each
 * other. The helpers in the unnamed namespace create a widget and give it its object name in one
 * step, or put two or three widgets side by side. setupUi() uses them from top to bottom:
 * directory, format and matrices first, then the three tabs, then the buttons. The connections
 * come last, because they need both of their ends to exist. Values set before that point reach no
 * slot through them.
 */
#include "sumoexportform_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands the widget back with its own type, so that creating, naming and
// storing fit in one expression. Slots connected by object name find their widget through this
// string, so changing a name here silently breaks such a slot.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QSpinBox *spinBox(QWidget *parent, const char *name, int maximum, int value)
{
    auto *box = named(new QSpinBox(parent), name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The range has to come before the value. A new QSpinBox ends at 99, so setting 9341 first
    // would store 99, and widening the range to 65535 afterwards would not bring the number back.
    box->setRange(0, maximum);
    box->setValue(value);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    return named(new QLineEdit(parent), name);
}

QToolButton *toolButton(QWidget *parent, const char *name)
{
    auto *button = named(new QToolButton(parent), name);
    button->setText(QStringLiteral("..."));
    return button;
}

// Returns a layout without a parent. The caller must pass it to addLayout(), which takes ownership
// and gives the widgets their place; until then nobody owns it. The third widget is optional, and
// with nullptr the row has two.
QHBoxLayout *row(QWidget *a, QWidget *b, QWidget *c = nullptr)
{
    auto *layout = new QHBoxLayout;
    layout->addWidget(a);
    layout->addWidget(b);
    if (c)
        layout->addWidget(c);
    return layout;
}

} // namespace

void SUMOExportDlgaForm::setupUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Export to SUMO"));
    dialog->resize(748, 641);
    auto *main = new QVBoxLayout(dialog);

    // The member named label hides the helper of the same name inside this class, hence the
    // leading :: here and in the calls below.
    label = ::label(dialog, "label", tr("Directory for export:"));
    exportDir = lineEdit(dialog, "exportDir");
    chooseExpDir = toolButton(dialog, "chooseExpDir");
    main->addLayout(row(label, exportDir, chooseExpDir));

    // The two radio buttons exclude each other because they share the dialog as parent. Moving one
    // of them into another container would let both be checked.
    srcFormat = named(new QRadioButton(tr("Source format"), dialog), "srcFormat");
    nativeFormat = named(new QRadioButton(tr("Native format"), dialog), "nativeFormat");
    nativeFormat->setChecked(true);
    doubleProcessing = named(new QCheckBox(tr("Use double processing for source format"), dialog),
                             "doubleProcessing");
    auto *formatRow = row(srcFormat, nativeFormat, doubleProcessing);
    main->addLayout(formatRow);

    useODMatrix = named(new QGroupBox(tr("Use demand matricies"), dialog), "useODMatrix");
    // A checkable group box disables its children while it is unchecked, so the matrix list starts
    // disabled and follows the check mark without a connection of its own.
    useODMatrix->setCheckable(true);
    useODMatrix->setChecked(false);
    auto *matrixLayout = new QVBoxLayout(useODMatrix);
    matrices = named(new QListWidget(useODMatrix), "matrices");
    // The rows are neither edited nor selected. The export reads the choice from a check box set
    // as the row's item widget.
    matrices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    matrices->setSelectionMode(QAbstractItemView::NoSelection);
    matrixLayout->addWidget(matrices);
    createMultidetector = named(new QCheckBox(tr("Create Multidetector"), dialog),
                                "createMultidetector");
    useMeasData = named(new QCheckBox(tr("Use measurement data"), dialog), "useMeasData");
    auto *optionColumn = new QVBoxLayout;
    optionColumn->addWidget(createMultidetector);
    optionColumn->addWidget(useMeasData);
    optionColumn->addStretch();
    auto *matrixRow = new QHBoxLayout;
    matrixRow->addWidget(useODMatrix, 1);
    matrixRow->addLayout(optionColumn);
    main->addLayout(matrixRow);

    tab1 = named(new QTabWidget(dialog), "tab1");
    // The stretch of 1 gives the tabs the extra height when the dialog grows.
    main->addWidget(tab1, 1);

    // SUMO executable
    pageSumo = named(new QWidget, "pageSumo");
    auto *sumoLayout = new QVBoxLayout(pageSumo);
    label_2 = ::label(pageSumo, "label_2", tr("Root directory:"));
    sumoRoot = lineEdit(pageSumo, "sumoRoot");
    chooseSumoDir = toolButton(pageSumo, "chooseSumoDir");
    sumoLayout->addLayout(row(label_2, sumoRoot, chooseSumoDir));
    startAfterExport = named(new QCheckBox(tr("Start SUMO after export"), pageSumo),
                             "startAfterExport");
    use_dorudedave = named(new QCheckBox(tr("Use sumoqvarda"), pageSumo), "use_dorudedave");
    sumoLayout->addLayout(row(startAfterExport, use_dorudedave));
    changeStartTime = named(new QCheckBox(tr("Experiment start time:"), pageSumo),
                            "changeStartTime");
    // Five controls on this page start disabled to match the unchecked box that governs them: this
    // one, the time field, the command line, the TL directory and the TL list. The connections at
    // the end only react to a change, so the first state has to be set by hand.
    changeStartTime->setEnabled(false);
    experimentStartTime = named(new QTimeEdit(pageSumo), "experimentStartTime");
    experimentStartTime->setEnabled(false);
    sumoLayout->addLayout(row(changeStartTime, experimentStartTime));
    label_3 = ::label(pageSumo, "label_3", tr("Simulation delay, ms:"));
    simDelay = spinBox(pageSumo, "simDelay", 1000, 20);
    sumoLayout->addLayout(row(label_3, simDelay));
    label_4 = ::label(pageSumo, "label_4", tr("Scheme name:"));
    scheme = lineEdit(pageSumo, "scheme");
    sumoLayout->addLayout(row(label_4, scheme));
    label_6 = ::label(pageSumo, "label_6", tr("Route files:"));
    routeFiles = lineEdit(pageSumo, "routeFiles");
    sumoLayout->addLayout(row(label_6, routeFiles));
    label_9 = ::label(pageSumo, "label_9", tr("Additional files:"));
    additionalFiles = lineEdit(pageSumo, "additionalFiles");
    sumoLayout->addLayout(row(label_9, additionalFiles));
    label_7 = ::label(pageSumo, "label_7", tr("Additional command line string:"));
    cmdLine = lineEdit(pageSumo, "cmdLine");
    cmdLine->setEnabled(false);
    sumoLayout->addLayout(row(label_7, cmdLine));
    label_8 = ::label(pageSumo, "label_8", tr("TL configuration directory:"));
    tlConfigDir = lineEdit(pageSumo, "tlConfigDir");
    tlConfigDir->setEnabled(false);
    // This row and the TL list row are kept in members and named, unlike the other rows, so they
    // can still be reached after setupUi() has returned.
    horizontalLayout_8 = row(label_8, tlConfigDir);
    horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
    sumoLayout->addLayout(horizontalLayout_8);
    label_10 = ::label(pageSumo, "label_10", tr("TL list:"));
    tlList = lineEdit(pageSumo, "tlList");
    tlList->setEnabled(false);
    horizontalLayout_10 = row(label_10, tlList);
    horizontalLayout_10->setObjectName(QStringLiteral("horizontalLayout_10"));
    sumoLayout->addLayout(horizontalLayout_10);
    sumoLayout->addStretch();
    // The page was created without a parent, and addTab() makes it a child of the tab widget,
    // which then owns it.
    tab1->addTab(pageSumo, tr("SUMO executable"));

    // Signal warden
    pageWdn = named(new QWidget, "pageWdn");
    // Disabling the page disables every control on it, whatever their own state. Nothing in
    // setupUi() enables it again.
    pageWdn->setEnabled(false);
    auto *wdnLayout = new QVBoxLayout(pageWdn);
    startWdn = named(new QCheckBox(tr("Start with experiment"), pageWdn), "startWdn");
    wdnLayout->addWidget(startWdn);
    label_12 = ::label(pageWdn, "label_12", tr("executable:"));
    wardenExe = lineEdit(pageWdn, "wardenExe");
    selectWarden = toolButton(pageWdn, "selectWarden");
    wdnLayout->addLayout(row(label_12, wardenExe, selectWarden));
    label_14 = ::label(pageWdn, "label_14", tr("Root directory:"));
    wdnRoot = lineEdit(pageWdn, "wdnRoot");
    chooseWdnDir = toolButton(pageWdn, "chooseWdnDir");
    wdnLayout->addLayout(row(label_14, wdnRoot, chooseWdnDir));
    label_15 = ::label(pageWdn, "label_15", tr("RPC host:"));
    rpcHost = lineEdit(pageWdn, "rpcHost");
    wdnLayout->addLayout(row(label_15, rpcHost));
    // Despite its name this is the caption of the RPC port. The noise radius is randomRadius,
    // further down, with label_18 as its caption.
    randomRadius_2 = ::label(pageWdn, "randomRadius_2", tr("RPC port:"));
    rpcPort = spinBox(pageWdn, "rpcPort", 65535, 9341);
    wdnLayout->addLayout(row(randomRadius_2, rpcPort));
    label_16 = ::label(pageWdn, "label_16", tr("RPC user:"));
    rpcUser = lineEdit(pageWdn, "rpcUser");
    wdnLayout->addLayout(row(label_16, rpcUser));
    label_17 = ::label(pageWdn, "label_17", tr("RPC password:"));
    rpcPassword = lineEdit(pageWdn, "rpcPassword");
    // The echo mode only masks what is shown; text() still returns the password as typed.
    rpcPassword->setEchoMode(QLineEdit::Password);
    wdnLayout->addLayout(row(label_17, rpcPassword));
    label_5 = ::label(pageWdn, "label_5", tr("WIALON server:"));
    wialonServer = lineEdit(pageWdn, "wialonServer");
    wdnLayout->addLayout(row(label_5, wialonServer));
    label_18 = ::label(pageWdn, "label_18", tr("Position noise radius, m:"));
    randomRadius = spinBox(pageWdn, "randomRadius", 1000, 0);
    wdnLayout->addLayout(row(label_18, randomRadius));
    label_11 = ::label(pageWdn, "label_11", tr("Vehicle name prefix:"));
    vehiclePrefix = lineEdit(pageWdn, "vehiclePrefix");
    wdnLayout->addLayout(row(label_11, vehiclePrefix));
    label_13 = ::label(pageWdn, "label_13", tr("Send position period, msec:"));
    sendPeriod = spinBox(pageWdn, "sendPeriod", 10000, 1000);
    wdnLayout->addLayout(row(label_13, sendPeriod));
    wdnLayout->addStretch();
    tab1->addTab(pageWdn, tr("Signal warden"));

    // Vehicle autoassignment
    pageVehAutoassign = named(new QWidget, "pageVehAutoassign");
    // Disabled as a whole like the page before it, so the add button is out of reach too until the
    // page is enabled.
    pageVehAutoassign->setEnabled(false);
    auto *vehLayout = new QHBoxLayout(pageVehAutoassign);
    vehAssignTable = named(new QTableWidget(0, 4, pageVehAutoassign), "vehAssignTable");
    vehAssignTable->setHorizontalHeaderLabels(
        {tr("name template"), tr("route"), tr("color"), tr("weight")});
    vehLayout->addWidget(vehAssignTable, 1);
    auto *vehButtons = new QVBoxLayout;
    addVeh = named(new QPushButton(tr("add"), pageVehAutoassign), "addVeh");
    deleteVeh = named(new QPushButton(tr("delete"), pageVehAutoassign), "deleteVeh");
    // The table starts with no rows, so there is nothing to delete yet.
    deleteVeh->setEnabled(false);
    vehButtons->addWidget(addVeh);
    vehButtons->addWidget(deleteVeh);
    vehButtons->addStretch();
    vehLayout->addLayout(vehButtons);
    tab1->addTab(pageVehAutoassign, tr("Vehicle autoassignment"));
    tab1->setCurrentIndex(0);

    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                           dialog),
                      "buttonBox");
    main->addWidget(buttonBox);

    // These connections carry the check state straight into setEnabled(). They form a chain:
    // use_dorudedave opens changeStartTime, and checking that opens the time field.
    QObject::connect(startAfterExport, SIGNAL(toggled(bool)), cmdLine, SLOT(setEnabled(bool)));
    QObject::connect(changeStartTime, SIGNAL(toggled(bool)), experimentStartTime,
                     SLOT(setEnabled(bool)));
    QObject::connect(use_dorudedave, SIGNAL(toggled(bool)), changeStartTime,
                     SLOT(setEnabled(bool)));
    QObject::connect(use_dorudedave, SIGNAL(toggled(bool)), tlConfigDir, SLOT(setEnabled(bool)));
    QObject::connect(use_dorudedave, SIGNAL(toggled(bool)), tlList, SLOT(setEnabled(bool)));
    // accept() is a virtual slot, so Ok runs the dialog's own override, which does the export and
    // decides whether to close.
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
}
