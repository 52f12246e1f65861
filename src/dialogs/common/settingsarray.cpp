#include KAV_EDITOR_GENERATION_HEADER
#include "settingsarray_p.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

KAV_EDITOR_BEGIN

QList<int> beginReadHeldArray(QSettings &settings, const QString &name)
{
    const int size = settings.beginReadArray(name);
    // The entries are the array's groups, numbered from 1 in decimal; a
    // group of another name ("01", "+1") is no entry setArrayIndex() reaches.
    QList<int> held;
    const QStringList groups = settings.childGroups();
    for (const QString &group : groups) {
        bool isNumber = false;
        const int number = group.toInt(&isNumber);
        if (isNumber && number >= 1 && number <= size && group == QString::number(number))
            held << number - 1;
    }
    std::sort(held.begin(), held.end());
    return held;
}

KAV_EDITOR_END
