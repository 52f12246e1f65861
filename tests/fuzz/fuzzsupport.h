// What both generations' fuzz tests share: reading a fixture, writing a
// network's document and reading one into a network, the number of cases per
// fixture, and quiet warnings while the cases run.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtGlobal>

#include "writtendocuments.h"

namespace FuzzDocuments {

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The network's whole document; empty when it cannot be written.
template <class Net>
QByteArray saveWhole(Net &net, bool fullData = false)
{
    return KavTest::wholeDocument(net, false, fullData);
}

template <class Net>
bool loadText(Net &net, const QByteArray &document, bool join = false)
{
    QXmlStreamReader reader(document);
    return net.load(reader, join);
}

// How many cases run per fixture: KAV_FUZZ_CASES, else 100.
inline int casesPerFixture()
{
    return qEnvironmentVariableIsSet("KAV_FUZZ_CASES")
               ? qEnvironmentVariableIntValue("KAV_FUZZ_CASES")
               : 100;
}

// The seed the mutations follow: KAV_FUZZ_SEED, else the test's own.
inline quint32 seed(quint32 fallback)
{
    return qEnvironmentVariableIsSet("KAV_FUZZ_SEED")
               ? quint32(qEnvironmentVariable("KAV_FUZZ_SEED").toULong())
               : fallback;
}

// The seed of a run that tries cases of its own: KAV_FUZZ_SEED, else the
// suite's, so that every run of the suite tries the same cases (a search
// with other seeds sets KAV_FUZZ_SEED). The test prints it; a failure
// repeats with KAV_FUZZ_SEED set to it.
inline quint32 runSeed()
{
    return seed(3519095992u);
}

// Broken geometry, projections and the like are reported as warnings; a
// run would print thousands of them. While this lives, warnings and debug
// messages are dropped.
class QuietWarnings
{
public:
    QuietWarnings() { previous() = qInstallMessageHandler(&filter); }
    ~QuietWarnings() { qInstallMessageHandler(previous()); }
    QuietWarnings(const QuietWarnings &) = delete;
    QuietWarnings &operator=(const QuietWarnings &) = delete;

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtWarningMsg && type != QtDebugMsg)
            previous()(type, context, message);
    }
};

} // namespace FuzzDocuments
