// Collects the warnings logged while an instance is alive.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Swaps in a Qt message handler for its lifetime and puts the previous one back at the end, so
// nested instances must end in reverse order. The handler is static and has no object, so the
// texts go to one shared list, which each new instance empties.
class WarningLog
{
public:
    WarningLog()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&WarningLog::handler);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList take()
    {
        const QStringList list = messages();
        messages().clear();
        return list;
    }

private:
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            messages().append(text);
    }

    QtMessageHandler m_previous;
};
