// The exactness check of undo commands: after undo the network document is
// the one from before the step, byte for byte, after redo the one from after
// it, over several rounds of undo and redo. Only the root's new_item_id may
// be lower after an undo: ids count down and are never handed out twice.
// After the last undo of every step, what is worked out from the document
// (junction shapes, stop lines, lengths, positions) is what a fresh open of
// the document before the steps works out: the SUMO file sets of the two
// are the same, file for file.
//
//   UndoExactness::Check check(net, &stack);
//   check.step([&] { ...change and push one command... });
//   check.step(...);                    // further steps on the same stack
//   check.verify();                     // undo all, redo all, undo all, redo all
//   if (QTest::currentTestFailed()) return;
//
// Deferred deletions are carried out after each step, as the event loop
// would; settleWith() adds what else the event loop would do before the
// document is taken (a scene network refreshing its items, which brings
// values that follow the geometry up to date).
#pragma once

#include "geometry/geoutil.h"
#include "model/network.h"
#include "sumo/sumonet.h"
#include "undoexactnesscheck.h"

#include <QDir>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace UndoExactness {

// The SUMO file set of the network written into dir: file name and bytes,
// in name order; empty when the network gives no SUMO model.
inline QList<QPair<QString, QByteArray>> sumoFiles(Kavrela::Network *net, const QString &dir)
{
    QList<QPair<QString, QByteArray>> files;
    const QSharedPointer<Kavrela::SUMONet> sumo = net->toSUMO();
    if (!sumo)
        return files;
    const QByteArray projection(net->geoUtil()->projectionStr());
    if (!sumo->saveAsProject(dir, projection.isEmpty() ? nullptr : projection.constData())) {
        files.append(qMakePair(QStringLiteral("(not written)"), sumo->errorString().toUtf8()));
        return files;
    }
    const QDir directory(dir);
    for (const QString &name : directory.entryList(QDir::Files, QDir::Name)) {
        QFile file(directory.filePath(name));
        files.append(qMakePair(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()));
    }
    return files;
}

// Checks that the network's SUMO files are those of a fresh open of the
// document.
inline void compareSumoWithFreshOpen(Kavrela::Network *net, const QByteArray &document,
                                     const QString &when)
{
    Kavrela::Network fresh;
    QXmlStreamReader reader(document);
    QVERIFY2(fresh.load(reader, false), qPrintable(when + QStringLiteral(": ") + fresh.errorString()));
    QTemporaryDir ownDir;
    QTemporaryDir freshDir;
    QVERIFY(ownDir.isValid() && freshDir.isValid());
    const QList<QPair<QString, QByteArray>> own = sumoFiles(net, ownDir.path());
    const QList<QPair<QString, QByteArray>> opened = sumoFiles(&fresh, freshDir.path());
    QStringList ownNames;
    QStringList openedNames;
    for (const auto &file : own)
        ownNames << file.first;
    for (const auto &file : opened)
        openedNames << file.first;
    QVERIFY2(ownNames == openedNames,
             qPrintable(when + QStringLiteral(": SUMO files %1, a fresh open writes %2")
                                   .arg(ownNames.join(QLatin1Char(' ')),
                                        openedNames.join(QLatin1Char(' ')))));
    for (int i = 0; i < own.size(); ++i) {
        QVERIFY2(own.at(i).second == opened.at(i).second,
                 qPrintable(when + QStringLiteral(": SUMO file %1 differs from a fresh open's, ")
                                       .arg(own.at(i).first)
                            + firstDifference(own.at(i).second, opened.at(i).second)));
    }
}

class Check : public BasicCheck<Kavrela::Network>
{
public:
    using BasicCheck<Kavrela::Network>::BasicCheck;

    void verify(int rounds = 2)
    {
        BasicCheck<Kavrela::Network>::verify(rounds);
        if (QTest::currentTestFailed() || steps() < 1)
            return;
        compareSumoWithFreshOpen(network(), documentAt(0), QStringLiteral("after the last undo"));
    }
};

} // namespace UndoExactness
