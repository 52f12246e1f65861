// The SUMO model of whole legacy networks, compared as text dumps with the
// expected texts under fixtures/legacy/sumo.
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

namespace {

using Builder = std::function<void(SumoFixture &)>;

// The name takes the place of %1, so "t-junction" gives /legacy/sumo/t-junction.dump.txt under the
// fixtures directory. documents() passes names that keep their ".kvl", which holds the dump of a
// loaded document apart from the dump of a built network of the same name.
QString expectedPath(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/legacy/sumo/%1.dump.txt").arg(name);
}

} // namespace

// The test table carries its values in QVariant, which needs this type declared. The macro has to
// stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Builder)

class TestLegacySumoModel : public QObject
{
    Q_OBJECT

private slots:
    void dumps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Builder>("build");
        // A member function pointer in a std::function takes its object as the first argument, so
        // build(f) in dumps() calls the method on f.
        QTest::newRow("straight road") << "straight-road" << Builder(&SumoFixture::buildStraightRoad);
        QTest::newRow("T junction") << "t-junction" << Builder(&SumoFixture::buildTJunction);
        QTest::newRow("four arms") << "four-arms" << Builder(&SumoFixture::buildFourArms);
        QTest::newRow("dead end with sidewalk")
            << "dead-end-sidewalk" << Builder(&SumoFixture::buildDeadEndSidewalk);
    }

    void dumps()
    {
        QFETCH(QString, name);
        QFETCH(Builder, build);
        SumoFixture f;
        build(f);
        QString first;
        {
            // The block ends the first model before the second is built over the same network.
            // Anything the first one left behind in the network would show as a difference between
            // the two dumps.
            SUMONetPrivate model(&f.net);
            first = SumoFixture::dump(model);
        }
        // A second build of the same network gives the same model.
        SUMONetPrivate again(&f.net);
        QCOMPARE(SumoFixture::dump(again), first);

        // An expected file that is missing or unreadable counts as an empty text. A dump with any
        // content then differs from it, and the branch below still writes that dump out.
        QFile file(expectedPath(name));
        const QString expected =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (first != expected) {
            QFile actual(QDir::temp().filePath(QStringLiteral("legacy-sumo-%1.dump.txt").arg(name)));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(first.toUtf8());
            // The arg() call with three texts fills the markers in one pass, so a percent sign
            // inside the dump is not taken for another marker.
            QFAIL(qPrintable(QStringLiteral("dump differs from %1 (written to %2):\n%3")
                                 .arg(file.fileName(), actual.fileName(), first)));
        }
    }

    void exporterOfNetwork()
    {
        SumoFixture f;
        f.buildTJunction();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QCOMPARE(f.net.errorString(), QString());
        QCOMPARE(exporter->errorString(), QString());
        QCOMPARE(exporter->junctionCount(), 4);
        QCOMPARE(exporter->junction(0)->id(), QStringLiteral("1"));
        QCOMPARE(exporter->junction(0)->type(), QStringLiteral("priority"));
        // Four junctions have the indexes 0 to 3; one past the end and a negative index both give
        // null.
        QVERIFY(!exporter->junction(4));
        QVERIFY(!exporter->junction(-1));
        QVERIFY(exporter->detectors().isEmpty());
        QCOMPARE(exporter->lane2tazName(f.westEdge->lane(0)), QString());
        QStringList ids;
        for (SUMOEdge *edge : exporter->edge2sumoedge(f.westEdge))
            ids << edge->id();
        // The edge made last first.
        QCOMPARE(ids, (QStringList{QStringLiteral("1-2"), QStringLiteral("2-1")}));
        QVERIFY(exporter->edge2sumoedge(nullptr).isEmpty());
    }

    void edgesMadeLastComeFirst()
    {
        SumoFixture f;
        f.buildStraightRoad();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QStringList ids;
        for (SUMOEdge *edge : exporter->edge2sumoedge(f.westEdge))
            ids << edge->id();
        // The way back, 3-2, was made after the way there. The way there is cut into 2s0 and s03
        // in driving order, and the list turns that order round as well.
        QCOMPARE(ids, (QStringList{QStringLiteral("3-2"), QStringLiteral("s03"),
                                   QStringLiteral("2s0")}));
    }

    // The version 0.9 fixture documents of the legacy network tests.
    void documents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("straight road") << "straight-road";
        QTest::newRow("T junction") << "t-junction";
        QTest::newRow("four arms") << "four-arms";
        QTest::newRow("dead end") << "dead-end";
    }

    void documents()
    {
        QFETCH(QString, name);
        SumoFixture f;
        QVERIFY2(f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/%1.kvl").arg(name)),
                 qPrintable(f.net.errorString()));
        QString first;
        {
            SUMONetPrivate model(&f.net);
            first = SumoFixture::dump(model);
        }
        SUMONetPrivate again(&f.net);
        QCOMPARE(SumoFixture::dump(again), first);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QVERIFY(exporter->junctionCount() > 0);

        // The ending stays in the name: "straight-road" reads straight-road.kvl.dump.txt, while
        // the row of dumps() with that name reads straight-road.dump.txt.
        const QString documentName = name + QStringLiteral(".kvl");
        QFile file(expectedPath(documentName));
        const QString expected =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (first != expected) {
            QFile actual(QDir::temp().filePath(
                QStringLiteral("legacy-sumo-%1.dump.txt").arg(documentName)));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(first.toUtf8());
            QFAIL(qPrintable(QStringLiteral("dump differs from %1 (written to %2):\n%3")
                                 .arg(file.fileName(), actual.fileName(), first)));
        }
    }
};

// The generated code included below has to follow the class, because a Q_OBJECT class declared in
// a .cpp file is known in that file alone.
KAV_TEST(TestLegacySumoModel)
#include "tst_model.moc"
