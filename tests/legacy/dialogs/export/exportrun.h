// One export run of the legacy dialog: the settings sandbox, the SUMO root,
// the network, an export directory and the answerer of modal windows.
#pragma once

#include "exportfixture.h"

#include "legacy/sumo/sumonet.h"

#include <QDirIterator>

#include <csignal>
#include <sys/types.h>

namespace LegacyExportTest {

struct ExportRun
{
    explicit ExportRun(const QMap<QString, QByteArray> &scripts = {}, bool sidewalks = true)
        : root(scripts), net(sidewalks)
    {
    }

    SUMOExportDlg &open(const QString &confDir = QString(), int tlId = -1)
    {
        dialog.reset(new SUMOExportDlg(net.net.get(), nullptr, QStringLiteral("net.xml"),
                                       confDir, tlId));
        messages.connectTo(*dialog);
        widget<QLineEdit>(*dialog, "exportDir")->setText(out.path());
        return *dialog;
    }

    template <class W> W *field(const char *name) { return widget<W>(*dialog, name); }
    void check(const char *name, bool on = true)
    {
        auto *box = field<QCheckBox>(name);
        if (box->isChecked() != on)
            box->click();
    }

    bool accepted() const { return dialog->result() == QDialog::Accepted; }
    QString file(const QString &name) const { return QDir(out.path()).filePath(name); }
    // The one file of the export directory whose name ends in suffix.
    QString fileEnding(const QString &suffix) const
    {
        const QStringList names = QDir(out.path()).entryList(QDir::Files);
        for (const QString &name : names) {
            if (name.endsWith(suffix))
                return file(name);
        }
        return QString();
    }

    QString zoneOf(Lane *lane) { return net.net->toSUMO()->lane2tazName(lane); }

    SettingsSandbox sandbox;
    SumoRoot root;
    LegacyNet net;
    QTemporaryDir out;
    Answerer answerer;
    Messages messages;
    std::unique_ptr<SUMOExportDlg> dialog;
};

// Whether the process of that id is gone: no longer there, or ended and
// waiting only for its parent to collect it.
inline bool processGone(const QByteArray &pid)
{
    bool ok = false;
    const int id = pid.trimmed().toInt(&ok);
    if (!ok)
        return false;
    if (::kill(pid_t(id), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 1).trimmed().startsWith('Z');
}

} // namespace LegacyExportTest
