// The legacy "Export to SUMO" dialog, so far without its form and its run:
// the editor can open it, Ok and Cancel close it.
#include "legacy/dialogs/sumoexportdlg.h"

SUMOExportDlg::SUMOExportDlg(Kavrelg *network, QWidget *parent, const QString &data_save_key,
                             const QString &conf_dir, int tl_id)
    : QDialog(parent)
{
    Q_UNUSED(network)
    Q_UNUSED(data_save_key)
    Q_UNUSED(conf_dir)
    Q_UNUSED(tl_id)
}

SUMOExportDlg::~SUMOExportDlg() = default;
