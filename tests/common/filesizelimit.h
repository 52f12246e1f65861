// Runs a piece of a test as on a disk that fills up while it writes: in a
// child process whose files may not grow past a given size. A write beyond
// it fails (the signal the system sends for it is ignored), just as a write
// to a full disk does, while the files already there stay readable.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <csignal>
#include <functional>

#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KavTest {

// What the work reported from the child: its result and its error text.
struct LimitedRun
{
    bool finished = false; // the child ran to its end and reported
    bool result = false;
    QString error;
};

// Forks a child whose files may not grow past bytes, runs work there and
// hands back what work returned and put into its error text. The child ends
// without running any destructor or exit handler of the test program. A
// child that does not report within a minute is killed.
inline LimitedRun underFileSizeLimit(qint64 bytes, const std::function<bool(QString *error)> &work)
{
    LimitedRun run;
    int channel[2];
    if (::pipe(channel) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return run;
    }
    if (pid == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool result = work(&error);
        const QByteArray report = QByteArray(result ? "1" : "0") + error.toUtf8();
        qint64 sent = 0;
        while (sent < report.size()) {
            const ssize_t n = ::write(channel[1], report.constData() + sent, size_t(report.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(channel[1]);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    QElapsedTimer timer;
    timer.start();
    bool hung = false;
    for (;;) {
        const qint64 left = 60000 - timer.elapsed();
        pollfd ready{channel[0], POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) == 0) {
            hung = true;
            break;
        }
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        report.append(buffer, int(n));
    }
    ::close(channel[0]);
    if (hung)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (hung)
        return run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.isEmpty())
        return run;
    run.finished = true;
    run.result = report.at(0) == '1';
    run.error = QString::fromUtf8(report.mid(1));
    return run;
}

} // namespace KavTest
