#include KAV_EDITOR_GENERATION_HEADER
#include "settingsarray_p.h"

#include <QSettings>
#include <QStringList>

KAV_EDITOR_BEGIN

int beginReadHeldArray(QSettings &settings, const QString &name)
{
    const int size = settings.beginReadArray(name);
    // The entries are the array's groups, numbered from 1.
    int held = 0;
    const QStringList groups = settings.childGroups();
    for (const QString &group : groups) {
        bool isNumber = false;
        const int number = group.toInt(&isNumber);
        if (isNumber && number > held)
            held = number;
    }
    return qMin(size, held);
}

KAV_EDITOR_END
