/*
 * Loads translations from a given file, or picks the one for the system locale from a directory,
 * and installs them in the application.
 */
#include "networkg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

#ifdef KAVRELGA_WITH_QPROPVIEW
#include "propertyeditor/objecteditortree.h"
#endif

namespace Kavrelga {

void Networkg::loadTranslations(const QString &path)
{
    const bool isDirectory = !path.isEmpty() && QFileInfo(path).isDir();
#ifdef KAVRELGA_WITH_QPROPVIEW
    ObjectEditor::loadTranslations(path);
#endif
    Kavrela::Network::loadTranslations(path);
    auto *translator = new QTranslator(QCoreApplication::instance());
    bool loaded = false;
    if (!path.isEmpty() && !isDirectory) {
        loaded = translator->load(path);
    } else {
        // An empty path falls back to the program's own directory. The name is built from prefix
        // and locale, such as qkavrelga_de for German.
        const QString directory = isDirectory ? path : QCoreApplication::applicationDirPath();
        loaded = translator->load(QLocale::system(), QStringLiteral("qkavrelga"),
                                  QStringLiteral("_"), directory);
    }
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace Kavrelga
