// The legacy "Export to SUMO" dialog: the choices of a legacy export, whose
// Ok runs it. The options are remembered per network in the application's
// settings ("SUMOExport2").
#pragma once

#include "kavrelg_export.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QtGlobal>

class CustomObject;
class Edge;
class Kavrelg;
class QLineEdit;
namespace Ui {
class SUMOExportDlg;
}

class KAVRELG_EXPORT SUMOExportDlg : public QDialog
{
    Q_OBJECT

public:
    // data_save_key names the network's settings entry; conf_dir, when not
    // empty, and tl_id, when positive, fix the simulator's configuration
    // directory and traffic-light list (their rows are then not shown).
    SUMOExportDlg(Kavrelg *network, QWidget *parent = nullptr,
                  const QString &data_save_key = QString(), const QString &conf_dir = QString(),
                  int tl_id = -1);
    ~SUMOExportDlg() override;

    // The part of the scene the editor's view shows, in scene coordinates;
    // null when there is no view. Set by the opener before exec().
    QRectF viewRect;

    // Validates a directory field: its tool tip tells what is wrong (empty
    // when the field is valid), and an invalid field turns red.
    bool checkDirectory(QLineEdit *field);

    // Saves the options, then runs the export; the dialog closes unless the
    // run fails with a message through logMessage.
    void accept() override;

signals:
    void logMessage(const QString &msg, QtMsgType type);

private slots:
    void on_chooseExpDir_clicked();
    void on_chooseSumoDir_clicked();
    void on_sumoRoot_textChanged(const QString &text);
    void on_use_dorudedave_clicked(bool checked);

private:
    void restoreOptions();
    void saveOptions();
    bool runExport();
    // The edges and the row-major flows of a demand matrix; both empty after
    // a failure, which has been reported. An edge removed from the network
    // since the matrix was made (an id that names no object) is null.
    QPair<QList<Edge *>, QList<double>> readDemandMatrix(CustomObject *matrix);

    Ui::SUMOExportDlg *ui;
    Kavrelg *network;
    QString confDir;
    int tlId;
    QByteArray settingsHash;
    bool isNewEntry;
};
