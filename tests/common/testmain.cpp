// Runs every test class registered in this executable.
//
// Arguments are passed to each class's QTest::qExec, up to a "--": those
// after it are the application's own (QCoreApplication::arguments() still
// lists them). The environment variable KAV_TEST_CLASS (comma-separated class
// names) restricts the run.
#include "testregistry.h"

#include <QCoreApplication>
#ifdef KAV_GUI_TESTS
#include <QApplication>
#endif
#include <QStringList>
#include <QtTest>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
#ifdef KAV_GUI_TESTS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    int testArgc = argc;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--") == 0) {
            testArgc = i;
            break;
        }
    }
    QStringList only;
    const QByteArray filter = qgetenv("KAV_TEST_CLASS");
    if (!filter.isEmpty())
        only = QString::fromLocal8Bit(filter).split(QLatin1Char(','), Qt::SkipEmptyParts);

    auto &entries = KavTest::registry();
    std::sort(entries.begin(), entries.end(),
              [](const KavTest::Entry &a, const KavTest::Entry &b) {
                  return qstrcmp(a.name, b.name) < 0;
              });
    int failed = 0;
    int run = 0;
    for (const auto &e : entries) {
        if (!only.isEmpty() && !only.contains(QLatin1String(e.name)))
            continue;
        auto obj = e.make();
        const int rc = QTest::qExec(obj.get(), testArgc, argv);
        ++run;
        if (rc != 0) {
            ++failed;
            std::fprintf(stderr, "FAILED: %s (%d)\n", e.name, rc);
        }
    }
    std::printf("%d test classes run, %d failed\n", run, failed);
    return failed == 0 ? 0 : 1;
}
