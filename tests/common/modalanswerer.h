// Widget tests: the application's settings in a temporary place and an
// answerer of the modal windows a dialog under test opens.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace ModalTest {

// The application's settings live in a temporary directory while it lives,
// which is also the current directory (relative export directories end up
// there).
class SettingsSandbox
{
public:
    SettingsSandbox() : m_current(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("KavrelaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("dialogs"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }
    ~SettingsSandbox()
    {
        QSettings().clear();
        QDir::setCurrent(m_current);
    }
    SettingsSandbox(const SettingsSandbox &) = delete;
    SettingsSandbox &operator=(const SettingsSandbox &) = delete;

private:
    QTemporaryDir m_dir;
    QString m_current;
};

// A modal window the answerer closed: its class or object name, title and
// text (and for a message box the format its text is shown in).
struct SeenWindow
{
    QString kind;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::PlainText;
};

// Answers every modal window but the one of class skipped (the dialog under
// test): message boxes with the chosen button (else Ok), other dialogs by
// rejecting them after reading their text.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(const char *skipped,
                           QMessageBox::StandardButton answer = QMessageBox::No)
        : m_skipped(skipped), m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    QList<SeenWindow> seen;

private:
    void poll()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || window->inherits(m_skipped))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            seen.append({QStringLiteral("QMessageBox"), box->windowTitle(), box->text(),
                         box->textFormat()});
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

    const char *m_skipped;
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

} // namespace ModalTest
