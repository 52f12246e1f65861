// Host window tests: the message boxes a host shows, with the format their
// text is shown in, and file dialogs answered with a chosen file.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace HostTest {

struct SeenBox
{
    QString title;
    QString text;
    Qt::TextFormat format;
    // Whether every label of the box that shows the text shows it as plain
    // text.
    bool labelsPlain;
};

// Answers message boxes with Ok, and file dialogs with file (accepted).
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(const QString &file = QString()) : m_file(file)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    QList<SeenBox> seen;

private:
    void poll()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            bool labelsPlain = true;
            const QList<QLabel *> labels = box->findChildren<QLabel *>();
            for (QLabel *label : labels) {
                if (label->text() == box->text() && label->textFormat() != Qt::PlainText)
                    labelsPlain = false;
            }
            seen.append({box->windowTitle(), box->text(), box->textFormat(), labelsPlain});
            box->accept();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
            dialog->selectFile(m_file);
            // A shown dialog whose file name field has the focus leaves the
            // field as it is on selectFile(): the name goes in directly.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            const QString fileName = QFileInfo(m_file).fileName();
            if (name && name->text() != fileName)
                name->setText(fileName);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }

    QString m_file;
    QTimer m_timer;
};

} // namespace HostTest
