// Host window tests: the editor's actions that Alt and a letter start, and
// the menu bar titles whose mnemonics would take those keys from them.
#pragma once

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <algorithm>

namespace HostTest {

// The actions of window with a shortcut of Alt and one key, in object name
// order.
inline QList<QAction *> altKeyActions(QWidget *window)
{
    QList<QAction *> found;
    for (QAction *action : window->findChildren<QAction *>()) {
        const QKeySequence key = action->shortcut();
        if (key.count() == 1 && (key[0] & Qt::KeyboardModifierMask) == int(Qt::AltModifier))
            found.append(action);
    }
    std::sort(found.begin(), found.end(), [](const QAction *a, const QAction *b) {
        return a->objectName() < b->objectName();
    });
    return found;
}

inline QStringList objectNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *action : actions)
        names << action->objectName();
    return names;
}

// The menu bar titles whose mnemonic is the shortcut of one of actions.
inline QStringList mnemonicClashes(QMenuBar *bar, const QList<QAction *> &actions)
{
    QStringList clashes;
    for (const QAction *menu : bar->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
        for (const QAction *action : actions) {
            if (!mnemonic.isEmpty() && action->shortcut() == mnemonic)
                clashes << QStringLiteral("menu \"%1\" takes %2 of %3")
                               .arg(menu->text(), mnemonic.toString(), action->objectName());
        }
    }
    return clashes;
}

// Presses the shortcut of each of actions, one after the other, as the user
// does, on target (the map view of an active window): the actions that did
// not come out checked, or whose key opened a menu instead.
inline QStringList notStartedByTheirKeys(QWidget *target, const QList<QAction *> &actions)
{
    QStringList failed;
    for (QAction *action : actions) {
        const int code = action->shortcut()[0];
        QTest::keyClick(target, Qt::Key(code & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
        QCoreApplication::processEvents();
        bool menuOpened = false;
        while (QWidget *popup = QApplication::activePopupWidget()) {
            menuOpened = true;
            popup->close();
            QCoreApplication::processEvents();
        }
        if (menuOpened)
            failed << action->objectName() + QStringLiteral(" (a menu opened)");
        else if (!action->isChecked())
            failed << action->objectName();
    }
    return failed;
}

} // namespace HostTest
