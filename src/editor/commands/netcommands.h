// Undo commands that replace or extend the whole network: a downloaded
// network document loaded in place of the network or joined into it, and a
// second network joined into the edited one (paste). They keep whole network
// documents in temporary files, the state before the step and the incoming
// document, and perform their operation in every redo, the first included.
#pragma once

#include "kavrelga_export.h"

#include <QByteArray>
#include <QPainterPath>
#include <QTemporaryFile>
#include <QUndoCommand>

namespace Kavrela {
class Network;
} // namespace Kavrela

namespace Kavrelga {

class NetEdit;

class KAVRELGA_EXPORT DownloadNetCommand : public QUndoCommand
{
public:
    // area: the downloaded area, set as the view's enabled area (join false)
    // or added to it (join true).
    DownloadNetCommand(NetEdit *edit, const QPainterPath &area, bool join, const QByteArray &data,
                       QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return 8; }

    // True when the last load of this command failed.
    bool loadFailed() const { return m_loadFailed; }
    // Whether both documents were written: a command without its before
    // state cannot be undone and must not be pushed.
    bool isComplete() const { return m_beforeWritten && m_downloadedWritten; }

private:
    void loadState(bool before);

    NetEdit *m_edit;
    QTemporaryFile m_beforeFile;
    QTemporaryFile m_downloadedFile;
    QPainterPath m_oldArea;
    QPainterPath m_area;
    bool m_join;
    bool m_loadFailed = false;
    bool m_beforeWritten = false;
    bool m_downloadedWritten = false;
};

class KAVRELGA_EXPORT JoinNetCommand : public QUndoCommand
{
public:
    // other: the network to join; the command keeps a copy of it.
    JoinNetCommand(NetEdit *edit, Kavrela::Network *other, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return 18; }

    bool isComplete() const { return m_beforeWritten && m_otherWritten; }

private:
    NetEdit *m_edit;
    QTemporaryFile m_beforeFile;
    QTemporaryFile m_otherFile;
    bool m_beforeWritten = false;
    bool m_otherWritten = false;
};

} // namespace Kavrelga
