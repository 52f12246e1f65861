// Emergency detector: sector parameters, controller settings, the element
// inside its node and in-place reloading.
#include "testregistry.h"

#include "signalfixtures.h"

#include "geometry/geoutil.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

// Checks a detector through its setters and signals, its XML element and its variant map. Each
// test slot builds its own Network, so the slots share no state and can run in any order. Most
// write the element with elementText, read it back into an existing object with reloadElement,
// whose empty string means success, and then compare text or getters. Change tests depend on call
// order, because reading pos() clears the pending flag that decides whether a later change is
// reported.
class TestEmergencyDetector : public QObject
{
    Q_OBJECT
private slots:
    void newDetectorWritesItsDefaults()
    {
        Network net;
        Node *node = addNode(&net, QPointF(0, 0));
        auto *detector = new EmergencyDetector(node);
        net.addItem(detector, 12);
        detector->setPos(QPointF(1.5, -2));
        QCOMPARE(QString::fromUtf8(elementText(detector)),
                 QStringLiteral("<EmergencyDetector id=\"12\" pos=\"1.50,-2.00\" radius=\"20\" "
                                "direction_angle=\"0\" sweep_angle=\"30\" "
                                "max_present_time=\"180\" max_unconnected_time=\"30\"/>"));
        // The second argument asks for full data; for a detector this adds nothing to the element.
        QCOMPARE(elementText(detector, true), elementText(detector));
    }

    void settersAndTheirSignals()
    {
        EmergencyDetector detector;
        QSignalSpy radius(&detector, &EmergencyDetector::radiusChanged);
        QSignalSpy moved(&detector, &EmergencyDetector::posChanged);
        QSignalSpy reports(&detector, &NetObject::changed);
        // The step from the default 20 is only 2e-12, which counts as the same radius and emits
        // nothing.
        detector.setRadius(20 * (1 + 1e-13));
        QCOMPARE(radius.count(), 0);
        detector.setRadius(25);
        QCOMPARE(radius.count(), 1);
        // NaN never equals itself, so both calls count as changes: 1 signal from before plus 2
        // gives 3.
        detector.setRadius(qQNaN());
        detector.setRadius(qQNaN());
        QCOMPARE(radius.count(), 3);
        detector.setPos(QPointF(0, 0));
        detector.setPos(QPointF(0, 1e-13));
        QCOMPARE(moved.count(), 1);
        // A negative tl is stored as 0, whereas vorlexWO below keeps its negative value.
        detector.setTl(-5);
        QCOMPARE(detector.tl(), 0);
        detector.setTl(4);
        QCOMPARE(detector.tl(), 4);
        detector.setVorlexWO(-2);
        QCOMPARE(detector.vorlexWO(), -2);
        // The specific signals fired, but no general change was reported. The geometry flag is
        // still set at this point, and it takes the pos() query below to clear it.
        QCOMPARE(reports.count(), 0);
        QCOMPARE(detector.changesFlags(), int(EmergencyDetector::dfOwnGeometry));
        detector.pos();
        QCOMPARE(detector.changesFlags(), 0);
    }

    void elementRoundTrip()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        j.emergency->setPhase(2);
        j.emergency->setProg(1);
        j.emergency->setVorlexWO(5);
        // Zero is written out for this attribute. A new detector, by contrast, writes no tl,
        // phase, prog or vorlex attributes at all.
        j.emergency->setMax_present_time(0);
        j.emergency->setSweepAngle(42.125);
        const QByteArray text = elementText(j.emergency);
        QVERIFY2(text.contains("sweep_angle=\"42.125\" tl=\"7\" phase=\"2\" prog=\"1\" "
                               "vorlexWI=\"3\" vorlexWO=\"5\" max_present_time=\"0\" "
                               "max_unconnected_time=\"30\""),
                 text.constData());
        // The copy is never given an id through addItem, so the text comparison below also shows
        // that the id is taken from the element.
        auto *copy = new EmergencyDetector(j.centre);
        QSignalSpy reports(copy, &NetObject::changed);
        QCOMPARE(reloadElement(copy, &net, text), QString());
        QCOMPARE(copy->pos(), QPointF(-30, 2));
        QCOMPARE(copy->directionAngle(), 90.0);
        QCOMPARE(copy->vorlexWO(), 5);
        QCOMPARE(reports.count(), 0);
        QCOMPARE(elementText(copy), text);
        // The earlier pos() call cleared the copy's pending flag, so this reload gives the one
        // report. Read with full data, it leaves no flag set.
        QCOMPARE(reloadElement(copy, &net, text, true), QString());
        QCOMPARE(reports.count(), 1);
        QCOMPARE(copy->changesFlags(), 0);
    }

    void nodeReadsItsDetectorsInPlace()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        const QByteArray text = elementText(j.centre);
        QVERIFY(text.contains("<EmergencyDetector "));
        const QPointer<EmergencyDetector> kept(j.emergency);
        // This detector is missing from the text saved above, so the reload must delete it, and at
        // once, since no deferred deletes are flushed. The one named in the text must stay the
        // same object, not be replaced.
        const QPointer<EmergencyDetector> extra(new EmergencyDetector(j.centre));
        QCOMPARE(reloadElement(j.centre, &net, text), QString());
        QVERIFY(kept);
        QVERIFY(extra.isNull());
        QCOMPARE(elementText(j.centre), text);
        QVERIFY(j.emergency->neededToplevelObjects().contains(j.centre));
    }

    void badPosition_data()
    {
        // The column holds the whole attribute, so that the first row can leave pos out while the
        // last gives it an empty value.
        QTest::addColumn<QString>("attribute");
        QTest::newRow("missing") << QString();
        QTest::newRow("one number") << "pos=\"3\"";
        QTest::newRow("three parts") << "pos=\"1,2,3\"";
        QTest::newRow("empty middle part") << "pos=\"1,,3\"";
        QTest::newRow("not a number") << "pos=\"1,north\"";
        QTest::newRow("empty") << "pos=\"\"";
    }
    void badPosition()
    {
        QFETCH(QString, attribute);
        Network net;
        Node *node = addNode(&net, QPointF(0, 0));
        EmergencyDetector detector(node);
        const QString element = "<EmergencyDetector id=\"3\" " + attribute + "/>";
        // Every row expects the same message; only the position in front of it depends on the
        // element's text.
        QCOMPARE(reloadElement(&detector, &net, element.toUtf8()),
                 positionPrefix("<Network>" + element, "EmergencyDetector") +
                     "'pos' attribute is invalid");
    }

    // A reload gives the state of a fresh read: what the element leaves out
    // is NaN or 0, as a new detector reads it.
    void reloadDropsOmittedValues()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        // A dynamic property stands for an attribute the class has no member for; the reload must
        // remove it too.
        j.emergency->setProperty("model", "X2");
        QCOMPARE(reloadElement(j.emergency, &net,
                               "<EmergencyDetector id=\"57\" pos=\"1,2\" radius=\"10\"/>"),
                 QString());
        QCOMPARE(j.emergency->radius(), 10.0);
        QVERIFY(qIsNaN(j.emergency->directionAngle()));
        QVERIFY(qIsNaN(j.emergency->sweepAngle()));
        QCOMPARE(j.emergency->tl(), 0);
        QCOMPARE(j.emergency->vorlexWI(), 0);
        // The result is 0, not the 180 that a newly constructed detector writes: a reload does not
        // bring back constructor defaults.
        QCOMPARE(j.emergency->max_present_time(), 0);
        QVERIFY(!j.emergency->property("model").isValid());
    }

    void geographicDocumentIsConverted()
    {
        Network net;
        const QByteArray document =
            "<Network version=\"0.10\">"
            "<Node id=\"1\" pos=\"37.62,55.75\" type=\"Junction\">"
            "<EmergencyDetector id=\"2\" pos=\"37.621,55.75\"/></Node></Network>";
        QVERIFY2(loadNetwork(&net, document), qPrintable(net.errorString()));
        auto *detector = qobject_cast<EmergencyDetector *>(net.findObject(2));
        QVERIFY(detector);
        const QPointF p = detector->pos();
        // At latitude 55.75 a degree of longitude is about 62.7 km, so 0.001 degree east of the
        // node gives x near 62.7 m, and the equal latitude gives y near 0.
        QVERIFY2(qAbs(p.x() - 62.7) < 0.5 && qAbs(p.y()) < 0.5,
                 qPrintable(QString("%1 %2").arg(p.x()).arg(p.y())));
    }

    void variantMap()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        const QMap<QString, QVariant> map = j.emergency->toVariantMap(false, false);
        QCOMPARE(map.value("vorlex_wi").toInt(), 3);
        // Values this test never sets are absent from the map, not present as 0. The keys also
        // differ from the attribute names, such as "sweep" for sweep_angle.
        QVERIFY(!map.contains("vorlex_wo"));
        QVERIFY(!map.contains("prog"));
        QCOMPARE(map.value("tl").toInt(), 7);
        QCOMPARE(map.value("direction").toDouble(), 90.0);
        QCOMPARE(map.value("sweep").toDouble(), 30.0);
        QCOMPARE(map.value("node").toInt(), j.centre->id());
        QCOMPARE(map.value("pos").toString(), QStringLiteral("POINT(-30.00 2.00)"));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a source file, not
// in a header.
KAV_TEST(TestEmergencyDetector)
#include "tst_emergencydetector.moc"
