// "Export to SUMO": the dialog in which the user chooses how a network is
// exported to SUMO, and whose Ok runs the export: the SUMO file set, SUMO's
// converters, the settings and launcher of the companion simulator build,
// and the start of the simulation.
#pragma once

#include "kavrelga_export.h"

#include <QByteArray>
#include <QDialog>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QLineEdit;
class QSettings;
class QTimer;
class SUMOExportDlgaForm;

namespace Kavrela {
class Network;
}

namespace Kavrelga {
class Networkg;
}

class KAVRELGA_EXPORT SUMOExportDlga : public QDialog
{
    Q_OBJECT

public:
    // data_save_key names the network's document (may be empty); conf_dir
    // and tl_id, when given (not empty, not negative), fix the simulator's
    // configuration directory and traffic-light list.
    SUMOExportDlga(Kavrelga::Networkg *network, QWidget *parent = nullptr,
                   const QString &data_save_key = QString(), const QString &conf_dir = QString(),
                   int tl_id = -1);
    ~SUMOExportDlga() override;

    // The part of the scene the editor's view shows, in scene coordinates;
    // null when there is no view. Set by the opener before exec().
    QRectF viewRect;

    // The form's state in the widget-state file path ("experiment.ini").
    // False, with an error through logMessage, when the file could not be
    // written whole; it then keeps what it held. A symbolic link at its name
    // is replaced, neither read nor written through.
    bool saveExperimentData(const QString &path);
    // Restores the form from the widget-state file; false when no regular
    // file stands at path (a link there is not followed, a pipe not read).
    bool loadExperimentData(const QString &path);
    // Validates a directory field: its tool tip tells what is wrong (empty
    // when the field is valid), and an invalid field turns red.
    bool checkDirectory(QLineEdit *field);
    // Shows the simulator's settings file path in the form; nothing for an
    // empty path or when no regular file stands there.
    void readSimulIni(const QString &path);
    // Writes the form's values into the simulator's settings file path,
    // which exists; false, with the reason through logMessage, when it
    // could not be written whole (it then keeps what it held).
    bool updateSimulIni(const QString &path);

public slots:
    // Runs the export; closes the dialog unless the run fails. A file of the
    // export that could not be written whole fails the run with an error
    // through logMessage that names it.
    void accept() override;

signals:
    void logMessage(const QString &msg, QtMsgType type);

private slots:
    void on_chooseExpDir_clicked();
    void on_chooseSumoDir_clicked();
    void on_sumoRoot_textChanged(const QString &text);
    void on_use_dorudedave_toggled(bool checked);
    void on_exportDir_textChanged(const QString &text);
    void on_exportDirChangedTimer_timeout();
    void on_selectWarden_clicked();
    void on_chooseWdnDir_clicked();
    void on_tlConfigDir_textChanged(const QString &text);
    void on_vehAssignTable_currentCellChanged(int row, int column, int previousRow,
                                              int previousColumn);
    void on_vehAssignTable_cellDoubleClicked(int row, int column);
    void on_addVeh_clicked();
    void on_deleteVeh_clicked();

private:
    Kavrela::Network *model() const;
    QString exportDirectoryPath() const;
    QString simulIniPath() const;
    bool dorudedaveFound() const;
    void updateMemory();
    // False, with an error through logMessage, when a launcher could not be
    // written whole.
    bool writeLaunchers(const QString &directory, const QString &program,
                        const QStringList &arguments);
    // The settings files beside the export: change edits the file at path,
    // which is replaced only when all of it was written, never through a
    // link at its name; with ownerOnly only its owner may read it. A failure
    // is reported through logMessage with the message type failure.
    bool editSettingsFile(const QString &path, const std::function<void(QSettings &)> &change,
                          QtMsgType failure, bool ownerOnly);
    void writeExperimentData(QSettings &settings);
    void readExperimentData(QSettings &settings);
    void writeSimulIni(QSettings &settings);
    void readSimulIniSettings(QSettings &settings);

    SUMOExportDlgaForm *ui;
    Kavrelga::Networkg *network;
    QString conf_dir;
    int tl_id;
    QByteArray memoryKey;
    bool newEntry;
    QString docDir;
    QTimer *exportDirChangedTimer;
};
