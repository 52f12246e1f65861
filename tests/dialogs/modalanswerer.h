// The answerer of modal windows that the dialog tests of both editor
// generations share: message boxes get the chosen button (else Ok), other
// modal dialogs are rejected after their text was read.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTextEdit>
#include <QTimer>

namespace DialogTest {

// A modal window the answerer closed: its class or object name, title and
// text.
struct SeenWindow
{
    QString kind;
    QString title;
    QString text;
};

// Answers every modal window but the export dialog: message boxes with the
// chosen button (else Ok), other dialogs by rejecting them after reading
// their text.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::No)
        : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    QList<SeenWindow> seen;

private:
    void poll()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || window->inherits("SUMOExportDlga"))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            seen.append({QStringLiteral("QMessageBox"), box->windowTitle(), box->text()});
            QAbstractButton *button = box->button(m_answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(window)) {
            auto *text = dialog->findChild<QTextEdit *>();
            seen.append({dialog->objectName(), dialog->windowTitle(),
                         text ? text->toPlainText() : QString()});
            dialog->reject();
        }
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

} // namespace DialogTest
