// A temporary directory of a test class's own: while it lives, QDir::tempPath()
// (TMPDIR) names it, so that files counted there are this program's only, even
// when other test programs run at the same time.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace KavTest {

class PrivateTempDir
{
public:
    PrivateTempDir()
        : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_saved(qgetenv("TMPDIR"))
    {
        if (m_dir.isValid())
            qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateTempDir()
    {
        if (m_had)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    PrivateTempDir(const PrivateTempDir &) = delete;
    PrivateTempDir &operator=(const PrivateTempDir &) = delete;

    // True when the directory exists and is the temporary path now.
    bool isActive() const
    {
        return m_dir.isValid() && QDir::tempPath() == QDir(m_dir.path()).path();
    }

private:
    // Made under the temporary path the process started with.
    QTemporaryDir m_dir;
    bool m_had;
    QByteArray m_saved;
};

} // namespace KavTest
