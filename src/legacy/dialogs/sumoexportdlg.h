// The legacy "Export to SUMO" dialog: the choices of a legacy export, whose
// Ok runs it.
#pragma once

#include "kavrelg_export.h"

#include <QDialog>
#include <QRectF>
#include <QString>
#include <QtGlobal>

class Kavrelg;

class KAVRELG_EXPORT SUMOExportDlg : public QDialog
{
    Q_OBJECT

public:
    SUMOExportDlg(Kavrelg *network, QWidget *parent = nullptr,
                  const QString &data_save_key = QString(), const QString &conf_dir = QString(),
                  int tl_id = -1);
    ~SUMOExportDlg() override;

    // The part of the scene the editor's view shows, in scene coordinates;
    // null when there is no view. Set by the opener before exec().
    QRectF viewRect;

signals:
    void logMessage(const QString &msg, QtMsgType type);
};
