// Answers the next visible dialog of kind T while the object lives: the
// function gets the dialog and closes it; seen tells whether one came.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <class T>
class DialogAnswer
{
public:
    explicit DialogAnswer(std::function<void(T *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dlg = qobject_cast<T *>(w);
                if (dlg && dlg->isVisible()) {
                    m_timer.stop();
                    seen = true;
                    m_answer(dlg);
                    return;
                }
            }
        });
        m_timer.start();
    }
    bool seen = false;

private:
    std::function<void(T *)> m_answer;
    QTimer m_timer;
};
