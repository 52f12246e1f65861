// The vehicle-class flag set of lanes and its text form.
#include "testregistry.h"

#include "road/lane.h"

#include <QMetaEnum>
#include <QtTest>

using Kavrela::Lane;

// Pins the numeric values of the vehicle-class flags and checks the conversion between a flag set
// and its blank-separated names in both directions. The enum is read through the meta-object, so
// the key list need not be repeated here. The data slots carry plain ints, which become the flag
// type at the call, and the round-trip slot then joins both directions for each key.
class TestVehicleClasses : public QObject
{
    Q_OBJECT
private slots:
    void registeredWithTheMetaObject()
    {
        const QMetaObject &mo = Lane::staticMetaObject;
        const QMetaEnum single = mo.enumerator(mo.indexOfEnumerator("VehicleClass"));
        const QMetaEnum set = mo.enumerator(mo.indexOfEnumerator("VehicleClasses"));
        QVERIFY(single.isValid());
        QVERIFY(set.isValid());
        QVERIFY(set.isFlag());
        // Twelve keys are the ten names that keyList() expects plus vcIgnoring and vcAll.
        QCOMPARE(set.keyCount(), 12);
        QCOMPARE(set.value(set.keyCount() - 1), 10103075);
        int all = 0;
        // The last key, vcAll, stays out of the union, since including it would make the
        // comparison below pass whatever the single bits are.
        for (int i = 0; i < set.keyCount() - 1; ++i)
            all |= set.value(i);
        QCOMPARE(all, int(Lane::vcAll));
        // This is vcAll less two classes: 10103075 - 9046307 = 1056768, which is vcTram (8192)
        // plus vcPedestrian (1048576).
        QCOMPARE(Lane::defaultAllowed, 9046307);
    }

    void toText_data()
    {
        QTest::addColumn<int>("classes");
        QTest::addColumn<QString>("text");
        QTest::newRow("all") << 10103075 << "vcAll";
        QTest::newRow("none") << 0 << "vcIgnoring";
        QTest::newRow("tram") << 8192 << "vcTram";
        QTest::newRow("bus and trolleybus") << (256 | 8388608) << "vcBus vcTrolleybus";
        QTest::newRow("new lane") << 9046307
                                  << "vcPrivate vcEmergency vcPassenger vcBus vcTruck "
                                     "vcMotorcycle vcBicycle vcTrolleybus";
        // With -1 the set also holds bits that have no name. They are dropped, and because the
        // value differs from vcAll the ten names are written out one by one.
        QTest::newRow("all bits") << -1
                                  << "vcPrivate vcEmergency vcPassenger vcBus vcTruck vcTram "
                                     "vcMotorcycle vcBicycle vcPedestrian vcTrolleybus";
    }
    void toText()
    {
        QFETCH(int, classes);
        QFETCH(QString, text);
        QCOMPARE(Lane::VehicleClasses2String(Lane::VehicleClasses(classes)), text);
    }

    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("classes");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("two") << "vcBus vcTrolleybus" << (256 + 8388608) << QStringList();
        QTest::newRow("all") << "vcAll" << 10103075 << QStringList();
        QTest::newRow("ignoring") << "vcIgnoring" << 0 << QStringList();
        QTest::newRow("blanks") << "  vcBus   vcTram " << (256 | 8192) << QStringList();
        QTest::newRow("empty") << "" << 0 << QStringList();
        // A name that is no class is left out; the others stay.
        QTest::newRow("unknown among known")
            << "vcBus vcLorry vcTram" << (256 | 8192) << QStringList{"vcLorry"};
        QTest::newRow("only unknown") << "vcLorry" << 0 << QStringList{"vcLorry"};
        QTest::newRow("case matters") << "vcbus vcTram" << 8192 << QStringList{"vcbus"};
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(int, classes);
        QFETCH(QStringList, unknown);
        // Expected warnings must be announced before the call that prints them. Qt Test fails the
        // function if an announced message never comes, so this also proves that each unknown name
        // is reported.
        for (const QString &name : unknown) {
            const QString message =
                QStringLiteral("Lane::String2VehicleClasses: '%1' is no vehicle class").arg(name);
            QTest::ignoreMessage(QtWarningMsg, message.toLatin1().constData());
        }
        QCOMPARE(int(Lane::String2VehicleClasses(text)), classes);
    }

    void textFormRoundTrip()
    {
        const QMetaObject &mo = Lane::staticMetaObject;
        const QMetaEnum set = mo.enumerator(mo.indexOfEnumerator("VehicleClasses"));
        // The loop takes in vcIgnoring and vcAll too, so the empty set and the full set must
        // survive their short names.
        for (int i = 0; i < set.keyCount(); ++i) {
            const auto classes = Lane::VehicleClasses(set.value(i));
            QCOMPARE(Lane::String2VehicleClasses(Lane::VehicleClasses2String(classes)), classes);
        }
        const auto mixed = Lane::VehicleClasses(Lane::defaultAllowed);
        QCOMPARE(Lane::String2VehicleClasses(Lane::VehicleClasses2String(mixed)), mixed);
    }

    void keyList()
    {
        QCOMPARE(
            Lane::VehicleClassesStringList(),
            QStringList({"vcPrivate", "vcEmergency", "vcPassenger", "vcBus", "vcTruck", "vcTram",
                         "vcMotorcycle", "vcBicycle", "vcPedestrian", "vcTrolleybus"}));
    }
};

KAV_TEST(TestVehicleClasses)
#include "tst_vehicleclasses.moc"
