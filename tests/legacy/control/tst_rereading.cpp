// Reading an element into an object that has other values (an undo reads
// the saved elements back into the objects): the object ends as it was
// saved, also where the writer leaves out a value at its default.
#include "legacyfixture.h"
#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <QtTest>

#include <functional>

namespace {

QString saved(NetObject *object, bool full = false)
{
    QString text;
    QXmlStreamWriter writer(&text);
    object->save(writer, full);
    return text;
}

// The element without its id, for comparing two objects.
QString withoutId(QString element)
{
    static const QRegularExpression id(QStringLiteral(" id=\"[^\"]*\""));
    return element.remove(id);
}

// Makes an object of the fixture: with its saved values (false) or with
// others (true).
using Maker = std::function<NetObject *(LegacyFixture &, bool edited)>;

SignalGroup *groupOf(LegacyFixture &f, int tlId, double length, double deceleration)
{
    auto *granule = new Granule(&f.net);
    f.net.addItem(granule);
    auto *group = new SignalGroup(granule);
    group->addConnection(f.connection);
    group->setTlId(tlId);
    group->setMidVehicleLength(length);
    group->setMaxDeceleration(deceleration);
    f.net.addItem(group);
    return group;
}

} // namespace

Q_DECLARE_METATYPE(Maker)

class TestLegacyRereading : public QObject
{
    Q_OBJECT
private slots:
    void init() { LegacyFixture::initPlane(); }

    void savedStateReadsBack_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("signal group without tl number")
            << Maker([](LegacyFixture &f, bool edited) -> NetObject * {
                   return edited ? groupOf(f, 2, 12.5, 3.0) : groupOf(f, -1, 8.0, 4.0);
               });
        QTest::newRow("signal group with tl number 0")
            << Maker([](LegacyFixture &f, bool edited) -> NetObject * {
                   return edited ? groupOf(f, -1, 6.0, 4.5) : groupOf(f, 0, 8.0, 4.0);
               });
        QTest::newRow("granule without tl number")
            << Maker([](LegacyFixture &f, bool edited) -> NetObject * {
                   auto *granule = new Granule(QList<Node *>{f.centre}, &f.net);
                   f.net.addItem(granule);
                   granule->setTlId(edited ? 3 : -1);
                   return granule;
               });
        QTest::newRow("detector without tl number")
            << Maker([](LegacyFixture &f, bool edited) -> NetObject * {
                   auto *detector = new Detector(f.laneIn);
                   detector->setDistance(20);
                   f.net.addItem(detector);
                   if (edited) {
                       detector->setTlId(4);
                       detector->setLength(7);
                   }
                   return detector;
               });
        QTest::newRow("crosswalk at its defaults")
            << Maker([](LegacyFixture &f, bool edited) -> NetObject * {
                   CrossWalk *cw = f.crosswalk(f.laneOut, f.laneOut, 3);
                   if (edited) {
                       cw->setWidth(6);
                       cw->setMaxSpeed(2);
                       cw->setButton1(0);
                       cw->setButton2(5);
                   }
                   return cw;
               });
        QTest::newRow("named node, unnamed")
            << Maker([](LegacyFixture &f, bool edited) -> NetObject * {
                   Node *node = f.node(QPointF(0, 80), Node::DeadEnd);
                   if (edited)
                       node->setObjectName(QStringLiteral("North"));
                   return node;
               });
    }

    void savedStateReadsBack()
    {
        QFETCH(Maker, make);
        LegacyFixture f;
        f.buildCross();
        NetObject *plain = make(f, false);
        NetObject *edited = make(f, true);
        const QString element = saved(plain);
        QVERIFY(withoutId(saved(edited)) != withoutId(element));
        LegacyFixture::read(edited, element, &f.net);
        QCOMPARE(withoutId(saved(edited)), withoutId(element));
        QCOMPARE(edited->objectName(), plain->objectName());
        // And the other way round: the written values read back.
        const QString other = saved(make(f, true));
        LegacyFixture::read(plain, other, &f.net);
        QCOMPARE(withoutId(saved(plain)), withoutId(other));
    }

    // "tl_id" is written only when there is a number: absent is none, and
    // a document's 0 is the number 0.
    void signalGroupTlNumber()
    {
        LegacyFixture f;
        f.buildCross();
        SignalGroup *group = groupOf(f, 5, 8.0, 4.0);
        const QString connections = QString::number(f.connection->id());
        LegacyFixture::read(group, QStringLiteral("<SignalGroup connections=\"%1\"/>").arg(connections),
                            &f.net);
        QCOMPARE(group->tlId(), -1);
        LegacyFixture::read(group, QStringLiteral("<SignalGroup tl_id=\"0\"/>"), &f.net);
        QCOMPARE(group->tlId(), 0);
        QVERIFY(saved(group).contains(QStringLiteral("tl_id=\"0\"")));
        auto *fresh = new SignalGroup(group->parent());
        LegacyFixture::read(fresh, QStringLiteral("<SignalGroup/>"), &f.net);
        QCOMPARE(fresh->tlId(), -1);
    }

    // A line at a dead end keeps the distance it is given; its element
    // without "offset" makes it automatic at the distance a line read
    // afresh has, not at the one it had.
    void lineWithoutOffsetReadsAsFresh()
    {
        LegacyFixture f;
        f.buildCross();
        Stopline *line = f.laneIn->startline();
        QVERIFY(line && line->junction() == f.west);
        const QString element = saved(line);
        line->setDistance(7.5);
        line->setExcludeFromNodeShape(true);
        QVERIFY(!line->autoDistance());
        LegacyFixture::read(line, element, &f.net);
        QVERIFY(line->autoDistance());
        QMetaObject::invokeMethod(&f.net, "updateGeometry");
        QCOMPARE(line->distance(), 0.0);
        QVERIFY2(saved(line, true).contains(QStringLiteral("offset=\"0.000\"")),
                 qPrintable(saved(line, true)));
        QVERIFY(!line->excludeFromNodeShape());
    }
};

KAV_TEST(TestLegacyRereading)
#include "tst_rereading.moc"
