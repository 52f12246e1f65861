// Answers the next visible dialog of kind T while the object lives: the
// function gets the dialog and closes it; seen tells whether one came.
#pragma once

#include <QApplication>
#include <QAction>
#include <QMenu>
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

// The menu entry at a path of texts separated by '/' ("Vehicle types/Allow/
// ..."), or null.
inline QAction *menuEntry(QMenu *m, const QString &path)
{
    QAction *found = nullptr;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (!m)
            return nullptr;
        found = nullptr;
        for (QAction *a : m->actions()) {
            if (a->text() == part) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        m = found->menu();
    }
    return found;
}

// Hands every popup menu that opens while the object lives to the function,
// then closes the menu; seen counts them.
class PopupAnswer
{
public:
    explicit PopupAnswer(std::function<void(QMenu *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup || !popup->isVisible())
                return;
            ++seen;
            m_answer(popup);
            popup->close();
        });
        m_timer.start();
    }
    int seen = 0;

private:
    std::function<void(QMenu *)> m_answer;
    QTimer m_timer;
};
