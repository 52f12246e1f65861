/*
 * Loads the translations of the underlying libraries and then the scene's own, all from the same
 * path, which may be a file, a directory or empty.
 */
#include KAV_EDITOR_GENERATION_HEADER

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

KAV_EDITOR_BEGIN

void SceneNetwork::loadTranslations(const QString &path)
{
    const bool isDirectory = !path.isEmpty() && QFileInfo(path).isDir();
#ifdef KAV_EDITOR_WITH_QPROPVIEW
    ObjectEditor::loadTranslations(path);
#endif
    ModelNetwork::loadTranslations(path);
    // installTranslator() takes no ownership: the application object, as parent, deletes an
    // installed translator, and one that failed to load is deleted below.
    auto *translator = new QTranslator(QCoreApplication::instance());
    bool loaded = false;
    if (!path.isEmpty() && !isDirectory) {
        loaded = translator->load(path);
    } else {
        // Without a file the system locale picks the translation, looked up in the given directory
        // or, for an empty path, beside the program.
        const QString directory = isDirectory ? path : QCoreApplication::applicationDirPath();
        loaded = translator->load(QLocale::system(), QLatin1String(translationFile),
                                  QStringLiteral("_"), directory);
    }
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

KAV_EDITOR_END
