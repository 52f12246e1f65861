// The exactness check of undo commands on a network of either model (see
// undoexactness.h): after undo the network document is the one from before
// the step, byte for byte, after redo the one from after it, over several
// rounds of undo and redo. Only the root's new_item_id may be lower after an
// undo: ids count down and are never handed out twice.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUndoStack>
#include <QVector>
#include <QXmlStreamWriter>

#include <functional>

namespace UndoExactness {

inline void flushDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole network document as a host saves it.
template <class Net> QByteArray document(Net *net)
{
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.setAutoFormatting(true);
    net->save(writer, false, false);
    return data;
}

// The document without the root's new_item_id, whose value goes to *id.
inline QByteArray withoutNewItemId(const QByteArray &doc, int *id)
{
    static const QRegularExpression re(QStringLiteral(" new_item_id=\"(-?\\d+)\""));
    QString text = QString::fromUtf8(doc);
    const QRegularExpressionMatch match = re.match(text);
    *id = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    return text.toUtf8();
}

// The first line where two documents differ, for failure messages.
inline QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray la = i < a.size() ? a.at(i) : QByteArray("<end>");
        const QByteArray le = i < e.size() ? e.at(i) : QByteArray("<end>");
        if (la != le) {
            return QStringLiteral("line %1:\n   actual: %2\n expected: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(la.trimmed()), QString::fromUtf8(le.trimmed()));
        }
    }
    return QString();
}

// Checks that the network's document equals expected; new_item_id may be
// lower than expected's.
template <class Net>
void compareDocument(Net *net, const QByteArray &expected, const QString &when)
{
    int actualId = 0;
    int expectedId = 0;
    const QByteArray actual = withoutNewItemId(document(net), &actualId);
    const QByteArray wanted = withoutNewItemId(expected, &expectedId);
    QVERIFY2(actual == wanted,
             qPrintable(when + QStringLiteral(": ") + firstDifference(actual, wanted)));
    QVERIFY2(actualId <= expectedId,
             qPrintable(when + QStringLiteral(": new_item_id %1 above %2").arg(actualId).arg(expectedId)));
}

template <class Net> class BasicCheck
{
public:
    BasicCheck(Net *net, QUndoStack *stack) : m_net(net), m_stack(stack) {}

    void settleWith(const std::function<void()> &settle) { m_settle = settle; }
    // What runs after each undo and redo instead, when it differs from what
    // runs after a step (a document saved at once after undo or redo, before
    // the network's work that waits for the event loop).
    void settleUndoWith(const std::function<void()> &settle) { m_settleUndo = settle; }

    // Runs one step that pushes one command and records the documents
    // around it.
    void step(const std::function<void()> &op)
    {
        settle();
        if (m_docs.isEmpty()) {
            m_docs.append(document(m_net));
            m_startIndex = m_stack->index();
        }
        op();
        settle();
        m_docs.append(document(m_net));
    }

    int steps() const { return m_docs.size() - 1; }
    const QByteArray &documentAt(int i) const { return m_docs.at(i); }
    Net *network() const { return m_net; }

    void verify(int rounds = 2)
    {
        const int n = steps();
        QVERIFY2(n > 0, "no step was run");
        // A command that made itself obsolete is not on the stack.
        QCOMPARE(m_stack->index() - m_startIndex, n);
        for (int round = 0; round < rounds; ++round) {
            for (int i = n; i > 0; --i) {
                m_stack->undo();
                settleUndo();
                compareDocument(m_net, m_docs.at(i - 1),
                                QStringLiteral("round %1, undo of step %2").arg(round + 1).arg(i));
                if (QTest::currentTestFailed())
                    return;
            }
            for (int i = 1; i <= n; ++i) {
                m_stack->redo();
                settleUndo();
                compareDocument(m_net, m_docs.at(i),
                                QStringLiteral("round %1, redo of step %2").arg(round + 1).arg(i));
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // And a last undo of everything.
        for (int i = n; i > 0; --i) {
            m_stack->undo();
            settleUndo();
            compareDocument(m_net, m_docs.at(i - 1), QStringLiteral("last undo of step %1").arg(i));
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    void settle()
    {
        flushDeferred();
        if (m_settle) {
            m_settle();
            flushDeferred();
        }
    }

    void settleUndo()
    {
        if (!m_settleUndo) {
            settle();
            return;
        }
        flushDeferred();
        m_settleUndo();
        flushDeferred();
    }

    Net *m_net;
    QUndoStack *m_stack;
    std::function<void()> m_settle;
    std::function<void()> m_settleUndo;
    QVector<QByteArray> m_docs;
    int m_startIndex = 0;
};

} // namespace UndoExactness
