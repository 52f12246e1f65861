// Collects the warnings and critical messages logged while an instance is
// alive, each with its type.
#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// Swaps in a static Qt message handler on construction and puts the previous one back on
// destruction. The handler is a plain function without an object, so entries go into one static
// list that all instances share and the constructor empties; keep one instance alive at a time.
// Messages are not passed on to the previous handler.
class MessageLog
{
public:
    MessageLog()
    {
        entries().clear();
        m_previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList texts(QtMsgType type) const
    {
        QStringList list;
        for (const auto &e : entries())
            if (e.first == type)
                list << e.second;
        return list;
    }
    int count() const { return entries().size(); }

private:
    static QVector<QPair<QtMsgType, QString>> &entries()
    {
        static QVector<QPair<QtMsgType, QString>> list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            entries().append({type, text});
    }

    QtMessageHandler m_previous;
};
