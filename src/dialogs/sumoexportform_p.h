// The widgets of the SUMO export dialog, built in code.
#pragma once

#include <QCoreApplication>

// Forward declarations are enough for pointers. Code that uses a widget through this form has to
// include that widget's header itself.
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QToolButton;
class QWidget;

// Plain pointers to the widgets, without a constructor: they hold no usable value until setupUi()
// has run. The dialog owns the widgets through the parent chain, so the form must not delete them
// and must not be used after the dialog is gone.
class SUMOExportDlgaForm
{
    // Makes tr() look up texts in the context SUMOExportDlga rather than under this class's own
    // name. Changing the argument would lose the existing translations.
    Q_DECLARE_TR_FUNCTIONS(SUMOExportDlga)

public:
    // Builds the form into the dialog, with its fixed connections; the
    // dialog's own slots are connected by object name afterwards.
    void setupUi(QDialog *dialog);

    QLabel *label;
    QLineEdit *exportDir;
    QToolButton *chooseExpDir;
    QRadioButton *srcFormat;
    QRadioButton *nativeFormat;
    QCheckBox *doubleProcessing;
    QGroupBox *useODMatrix;
    QListWidget *matrices;
    QCheckBox *createMultidetector;
    QCheckBox *useMeasData;

    QTabWidget *tab1;
    QWidget *pageSumo;
    QLabel *label_2;
    QLineEdit *sumoRoot;
    QToolButton *chooseSumoDir;
    QCheckBox *startAfterExport;
    QCheckBox *use_dorudedave;
    QCheckBox *changeStartTime;
    QTimeEdit *experimentStartTime;
    QLabel *label_3;
    QSpinBox *simDelay;
    QLabel *label_4;
    QLineEdit *scheme;
    QLabel *label_6;
    QLineEdit *routeFiles;
    QLabel *label_9;
    QLineEdit *additionalFiles;
    QLabel *label_7;
    QLineEdit *cmdLine;
    // Owned by the layout of pageSumo, which it was added to.
    QHBoxLayout *horizontalLayout_8;
    QLabel *label_8;
    QLineEdit *tlConfigDir;
    QHBoxLayout *horizontalLayout_10;
    QLabel *label_10;
    QLineEdit *tlList;

    QWidget *pageWdn;
    QCheckBox *startWdn;
    QLabel *label_12;
    QLineEdit *wardenExe;
    QToolButton *selectWarden;
    QLabel *label_14;
    QLineEdit *wdnRoot;
    QToolButton *chooseWdnDir;
    QLabel *label_15;
    QLineEdit *rpcHost;
    // Caption of rpcPort, not of randomRadius.
    QLabel *randomRadius_2;
    QSpinBox *rpcPort;
    QLabel *label_16;
    QLineEdit *rpcUser;
    QLabel *label_17;
    QLineEdit *rpcPassword;
    QLabel *label_5;
    QLineEdit *wialonServer;
    QLabel *label_18;
    QSpinBox *randomRadius;
    QLabel *label_11;
    QLineEdit *vehiclePrefix;
    QLabel *label_13;
    QSpinBox *sendPeriod;

    QWidget *pageVehAutoassign;
    QTableWidget *vehAssignTable;
    QPushButton *addVeh;
    QPushButton *deleteVeh;

    QDialogButtonBox *buttonBox;
};
