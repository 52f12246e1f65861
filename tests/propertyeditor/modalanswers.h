// Answers modal dialogs and popup menus from a zero-time timer: each answer
// in turn gets the next dialog or menu that opens.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace KavTest {

class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    ModalAnswers()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void add(Answer answer)
    {
        answers.append(std::move(answer));
        timer.start();
    }
    int pending() const { return answers.size(); }
    int answered = 0;

private:
    void tick()
    {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open || !open->isVisible()) {
            handled = nullptr;
            return;
        }
        if (open == handled || answers.isEmpty())
            return;
        handled = open;
        const Answer answer = answers.takeFirst();
        ++answered;
        answer(open);
        if (answers.isEmpty())
            timer.stop();
    }

    QTimer timer;
    QList<Answer> answers;
    QPointer<QWidget> handled;
};

} // namespace KavTest
