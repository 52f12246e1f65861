// Files written into a folder whose content the program does not control:
// a symbolic link at the name, whenever it is put there, is replaced and
// never written through or read through; a launcher gets its own mode
// whatever the file it replaces had; a pipe at the name is not waited on.
#include "testregistry.h"

#include "geometry/kernel/documentfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Puts a link to target at path in place of what stands there.
bool putLink(const QString &target, const QString &path)
{
    QFile::remove(path);
    return QFile::link(target, path);
}

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT
private slots:
    // A link that takes the name's place after the writer looked at the
    // name (a folder that swaps a file and a link): the new file is made
    // beside it by the open alone and renamed over the name, so the link's
    // target is never written.
    void replaceGoesThroughNoLink_data()
    {
        QTest::addColumn<bool>("fileBefore");
        QTest::addColumn<int>("linkedAt");
        enum { BeforeOpen, BeforeCommit };
        QTest::newRow("file, link before open") << true << int(BeforeOpen);
        QTest::newRow("file, link before commit") << true << int(BeforeCommit);
        QTest::newRow("no file, link before open") << false << int(BeforeOpen);
        QTest::newRow("no file, link before commit") << false << int(BeforeCommit);
    }

    void replaceGoesThroughNoLink()
    {
        QFETCH(bool, fileBefore);
        QFETCH(int, linkedAt);
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(victim, "victim\n"));
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString name = folder.filePath(QStringLiteral("out.xml"));
        if (fileBefore)
            QVERIFY(writeFile(name, "old\n"));

        KavKernel::WholeFile file(name, KavKernel::WholeFile::Replace);
        if (linkedAt == 0)
            QVERIFY(putLink(victim, name));
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        QCOMPARE(file.device()->write("new\n"), qint64(4));
        if (linkedAt == 1)
            QVERIFY(putLink(victim, name));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));

        QCOMPARE(readAll(victim), QByteArray("victim\n"));
        QCOMPARE(QFile::permissions(victim) & QFileDevice::ExeOwner, QFileDevice::Permissions());
        const QFileInfo written(name);
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(readAll(name), QByteArray("new\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList(QStringLiteral("out.xml")));
    }

#ifndef Q_OS_WIN
    // A writer killed before it commits (the kill of a user, the signal of a
    // file-size limit) leaves the folder as it was: the old file whole, no
    // new file under any name beside it.
    void killedWriterLeavesNothing_data()
    {
        QTest::addColumn<bool>("fileBefore");
        QTest::newRow("file there") << true;
        QTest::newRow("no file") << false;
    }

    void killedWriterLeavesNothing()
    {
        QFETCH(bool, fileBefore);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("out.xml"));
        if (fileBefore)
            QVERIFY(writeFile(name, "old\n"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            KavKernel::WholeFile file(name, KavKernel::WholeFile::Replace);
            if (file.open() && file.device()->write(QByteArray(100000, 'n')) == 100000
                && static_cast<QFileDevice *>(file.device())->flush())
                ::kill(::getpid(), SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 "the writer did not reach its kill");
        const QStringList expected = fileBefore ? QStringList(QStringLiteral("out.xml")) : QStringList();
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                               | QDir::System | QDir::Hidden),
                 expected);
        if (fileBefore)
            QCOMPARE(readAll(name), QByteArray("old\n"));
    }
#endif

    // A launcher gets the mode the writer wants, whatever the file or the
    // link at its name had: run by its owner alone, written by nobody else.
    void launcherModeIsItsOwn_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("file of mode 0777") << false;
        QTest::newRow("link to a file of mode 0777") << true;
    }

    void launcherModeIsItsOwn()
    {
        QFETCH(bool, link);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("run.sh"));
        const QString old = link ? folder.filePath(QStringLiteral("other")) : name;
        QVERIFY(writeFile(old, "old\n"));
        const QFileDevice::Permissions all(0x7777);
        QVERIFY(QFile::setPermissions(old, all));
        if (link)
            QVERIFY(QFile::link(old, name));
        QString error;
        QVERIFY2(KavKernel::replaceFile(name, "#!/bin/sh\n", true, &error), qPrintable(error));
        const QFileDevice::Permissions mode = QFile::permissions(name);
        QVERIFY(mode & QFileDevice::ExeOwner);
        QVERIFY(mode & QFileDevice::ReadOwner);
        QCOMPARE(mode & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ExeGroup
                         | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QCOMPARE(readAll(name), QByteArray("#!/bin/sh\n"));
        if (link) {
            QCOMPARE(QFile::permissions(old), all);
            QCOMPARE(readAll(old), QByteArray("old\n"));
        }
    }

    // What a folder holds at a name is read only when it is a regular
    // file: a link is not followed, a pipe not waited on.
    void readRegularFileOnly()
    {
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("secret"));
        QVERIFY(writeFile(victim, "secret=1\n"));
        QByteArray content;
        bool exists = true;
        QString error;

        const QString regular = folder.filePath(QStringLiteral("regular"));
        QVERIFY(writeFile(regular, "a=1\n"));
        QVERIFY(KavKernel::readRegularFile(regular, &content, &exists, &error));
        QVERIFY(exists);
        QCOMPARE(content, QByteArray("a=1\n"));

        const QString link = folder.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(victim, link));
        QVERIFY(KavKernel::readRegularFile(link, &content, &exists, &error));
        QVERIFY(!exists);
        QCOMPARE(content, QByteArray());

        QVERIFY(KavKernel::readRegularFile(folder.filePath(QStringLiteral("none")), &content,
                                           &exists, &error));
        QVERIFY(!exists);
#ifndef Q_OS_WIN
        // A pipe without a writer: reading it would wait for ever.
        const QString pipe = folder.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(KavKernel::readRegularFile(pipe, &content, &exists, &error));
        QVERIFY(!exists);
        // Nor is a pipe without a reader waited on when written.
        QString writeError;
        QVERIFY(!KavKernel::replaceFile(pipe, "x", false, &writeError));
        QVERIFY(!writeError.isEmpty());
#endif
    }
};

KAV_TEST(TestWholeFile)
#include "tst_wholefile.moc"
