// Change sets of an edited network and the replacement of ids by a server.
#include "testregistry.h"

#include "documenttest.h"

#include <QtTest>

using namespace Kavrela;
using KavTest::loadText;
using KavTest::networkDocument;

namespace {

// Wraps one list as the change map of a class, so an expected value reads as class, then kind of
// change, then entries. For a class with two kinds or more the map is written out in full.
QVariantMap entry(const QString &key, const QVariantList &list)
{
    return QVariantMap{{key, list}};
}

// "name=id" of every object, in name order.
QStringList idsByName(const Network &net)
{
    // Looks each object up again by its own id. A mismatch adds an "unregistered" line, which no
    // expected list holds, so a stale id table fails the comparison even when the objects' own ids
    // are right.
    QStringList list;
    for (NetObject *obj : net.findChildren<NetObject *>()) {
        list.append(obj->objectName() + "=" + QString::number(obj->id()));
        if (net.findObject(obj->id()) != obj)
            list.append("unregistered " + obj->objectName());
    }
    // Sorting makes the result independent of the order of the children.
    list.sort();
    return list;
}

} // namespace

// Compares whole change maps and id lists rather than single entries, so an unexpected extra entry
// fails as well as a missing one.
class TestChangeSet : public QObject
{
    Q_OBJECT
private slots:
    void scriptedEdits()
    {
        Network net;
        QVERIFY(loadText(
            net, networkDocument("<PointObject id=\"1\" name=\"p1\" pos=\"1,1\" type=\"bus\"/>"
                                 "<PointObject id=\"2\" name=\"p2\" pos=\"2,2\"/>"
                                 "<PolygonObject id=\"3\" name=\"lake\"/>"
                                 "<Foo a=\"1\"/>"
                                 "<PolygonObject id=\"4\"/>")));
        // Classes that keep no snapshot stay new after reading; a named one
        // is listed as added with its name alone.
        const QVariantMap afterRead{
            {"polygon", entry("add", {QVariantMap{{"name", "lake"}}})},
            {"custom_object", entry("add", {QVariantMap{{"name", "Foo"}}})}};
        // The points are absent because they count as unchanged once read, and polygon 4 because
        // it has no name. The call with false must leave the state alone, the one with true
        // returns the same map and commits it, and the third therefore finds nothing.
        QCOMPARE(net.toDiff(false), afterRead);
        QCOMPARE(net.toDiff(true), afterRead);
        QCOMPARE(net.toDiff(false), QVariantMap());

        // The edits start from the committed state, so the next change set holds just what happens
        // from here on.
        NetObject *p1 = net.findObject(1);
        p1->setProperty("type", "tram");
        p1->setProperty("pos", QPointF(5, 5));
        delete net.findObject(2);
        net.findObject(3)->setObjectName("pond");
        // The joined document adds p7 and reads object 1 again. Its type and position equal what
        // the setters gave it, so color is the one new value, and it appears under "props".
        QVERIFY(loadText(net,
                         networkDocument("<PointObject id=\"7\" name=\"p7\" pos=\"7,7\"/>"
                                         "<PointObject id=\"1\" name=\"p1\" pos=\"5,5\" "
                                         "type=\"tram\" color=\"red\"/>"),
                         true));
        // A changed point lists the values that differ plus its id, so its unchanged name is
        // missing. An added point also lists its unset type as an invalid QVariant. Removals are
        // bare ids.
        const QVariantMap expected{
            {"point_object",
             QVariantMap{
                 {"change", QVariantList{QVariantMap{{"type", "tram"},
                                                     {"pos", "POINT(5.00 5.00)"},
                                                     {"props", QVariantMap{{"color", "red"}}},
                                                     {"id", 1}}}},
                 {"add", QVariantList{QVariantMap{{"name", "p7"},
                                                  {"pos", "POINT(7.00 7.00)"},
                                                  {"type", QVariant()},
                                                  {"id", 7}}}},
                 {"remove", QVariantList{2}}}},
            {"polygon", entry("change", {QVariantMap{{"name", "pond"}}})}};
        QCOMPARE(net.toDiff(false), expected);
        QCOMPARE(net.toDiff(false), expected); // without commit nothing changes

        QCOMPARE(net.toDiff(true), expected);
        const QVariantMap removedOnly{{"point_object", entry("remove", {2})}};
        // Committing settles additions and changes, but the removal of 2 stays listed.
        QCOMPARE(net.toDiff(false), removedOnly);

        // Undoing the deletion brings the object back as a new one.
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"2\" name=\"p2\" pos=\"2,2\"/>"),
                         true));
        const QVariantMap restored{
            {"point_object", entry("add", {QVariantMap{{"name", "p2"},
                                                       {"pos", "POINT(2.00 2.00)"},
                                                       {"type", QVariant()},
                                                       {"id", 2}}})}};
        // The removal record of 2 must be gone too, or the map would also hold a "remove" list.
        QCOMPARE(net.toDiff(false), restored);
    }

    // Children are listed after their parent, in child order.
    void treeOrder()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument("<Outer><Inner1/><Inner2><Deep/></Inner2></Outer>"
                                              "<Second/>")));
        QStringList names;
        for (const QVariant &map :
             net.toDiff(false).value("custom_object").toMap().value("add").toList())
            names.append(map.toMap().value("name").toString());
        // The order is depth first: Deep comes before Second, although Second lies nearer the
        // root.
        QCOMPARE(names, (QStringList{"Outer", "Inner1", "Inner2", "Deep", "Second"}));
    }

    // A QVariantMap runs through its keys in string order, so "-10" comes before "-2", "-2" before
    // "-3" and "-3" before "9", however a row is written. The rows that chain or free ids depend
    // on this.
    void updateIds_data()
    {
        QTest::addColumn<QVariantMap>("ids");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("announced");
        const QStringList before{"a=-3", "b=5", "c=-10", "d=-2", "e=7"};
        QTest::newRow("renumber") << QVariantMap{{"-3", 1042}} << QString()
                                  << QStringList{"a=1042", "b=5", "c=-10", "d=-2", "e=7"}
                                  << QStringList{"a 1042"};
        QTest::newRow("taken") << QVariantMap{{"-3", 5}} << "Object with id=5 already exist"
                               << before << QStringList();
        // The new id may come as text. Giving an object the id it already has succeeds and
        // announces nothing.
        QTest::newRow("same id") << QVariantMap{{"5", QString("5")}} << QString() << before
                                 << QStringList();
        // "-10" to 100 would succeed alone, but "-2" to 5 meets b, so c keeps -10 and no signal is
        // sent.
        QTest::newRow("all or nothing")
            << QVariantMap{{"-10", 100}, {"-2", 5}} << "Object with id=5 already exist" << before
            << QStringList();
        // The second entry finds the object under the id the first one gave it: a goes from -3 to
        // 9, then to 11, with a signal for each step.
        QTest::newRow("renumbered twice")
            << QVariantMap{{"-3", 9}, {"9", 11}} << QString()
            << QStringList{"a=11", "b=5", "c=-10", "d=-2", "e=7"} << QStringList{"a 9", "a 11"};
        // "-2" is handled first and moves d to 20, which frees -2 for a.
        QTest::newRow("freed id taken again")
            << QVariantMap{{"-2", 20}, {"-3", -2}} << QString()
            << QStringList{"a=-2", "b=5", "c=-10", "d=20", "e=7"} << QStringList{"d 20", "a -2"};
        // "-10" is handled first and wants -3 while a still holds it. That a would leave it in the
        // next entry does not help.
        QTest::newRow("freed only later")
            << QVariantMap{{"-10", -3}, {"-3", 30}} << "Object with id=-3 already exist" << before
            << QStringList();
        // Keys that match no object are skipped without an error, whether they are numbers or not.
        QTest::newRow("unknown ids")
            << QVariantMap{{"abc", 1}, {"999", 2}} << QString() << before << QStringList();
    }
    void updateIds()
    {
        QFETCH(QVariantMap, ids);
        QFETCH(QString, error);
        QFETCH(QStringList, after);
        QFETCH(QStringList, announced);
        KavTest::RecordingNetwork net;
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"-3\" name=\"a\" pos=\"0,0\"/>"
                                              "<PointObject id=\"5\" name=\"b\" pos=\"0,0\"/>"
                                              "<PointObject id=\"-10\" name=\"c\" pos=\"0,0\"/>"
                                              "<PointObject id=\"-2\" name=\"d\" pos=\"0,0\"/>"
                                              "<PolygonObject id=\"7\" name=\"e\"/>")));
        QStringList signalled;
        for (NetObject *obj : net.findChildren<NetObject *>()) {
            // Connected after the load, so the list holds just the ids announced by the
            // replacement.
            connect(obj, &NetObject::idChanged, this, [obj, &signalled](int id) {
                signalled.append(obj->objectName() + " " + QString::number(id));
            });
        }
        // An empty error column means that the call must succeed and leave the error text empty.
        QCOMPARE(net.updateIds(ids), error.isEmpty());
        QCOMPARE(net.errorString(), error);
        QCOMPARE(idsByName(net), after);
        QCOMPARE(signalled, announced);
        // Neither the id counter nor the removal records move.
        auto *next = new KavTest::TObj;
        net.addItem(next, 0);
        // The lowest id read is -10, so the next one handed out is -11 in every row, also after a
        // failed replacement.
        QCOMPARE(next->id(), -11);
        QVERIFY(net.priv()->removedIds.isEmpty());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included below
// it.
KAV_TEST(TestChangeSet)
#include "tst_changeset.moc"
