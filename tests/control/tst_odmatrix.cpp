// Origin-destination matrices: cells between zones, links, the text matrix
// and the element.
#include "testregistry.h"

#include "demandfixtures.h"

#include <QSignalSpy>
#include <QtNumeric>

using namespace Kavrela;
using namespace DemandTest;

namespace {

// Zones with the given ids, each linked to one edge of a short road.
struct Zones
{
    // Pointers to the road's nodes and edges; lastZoneGoneWithItsEdge() deletes a node through it.
    Chain chain;
    QList<Taz *> zones;
};

// All zones share the first edge of one chain, so losing that edge hits every one of them. The
// list keeps the order of ids: with {12, 15, 20}, zones.at(1) is the zone with id 15.
Zones addZones(Network *net, const QList<int> &ids)
{
    Zones result;
    result.chain = buildChain(net, 1);
    for (int id : ids) {
        auto *zone = new Taz(net);
        zone->addEdge(result.chain.edges.at(0), 10, true);
        net->addItem(zone, id);
        result.zones.append(zone);
    }
    return result;
}

// Tests whose expected text or lookup names the matrix pass the id 3; the others don't depend on
// it.
OdMatrix *addMatrix(Network *net, int id = 0)
{
    auto *matrix = new OdMatrix(net);
    net->addItem(matrix, id);
    return matrix;
}

// Looks from the zone's side only: whether the zone lists the matrix among its linked objects.
bool linked(Taz *zone, OdMatrix *matrix)
{
    return zone->linkedObjects().contains(matrix);
}

// Shows the cell in the direction it is stored, so "1>2 100/50" means 100 from 1 to 2 and 50 back.
// arg() writes a double without trailing zeros: 50.0 reads as 50.
QString cellText(const OdMatrix::OdCellData *cell)
{
    return QStringLiteral("%1>%2 %3/%4")
        .arg(cell->from->id())
        .arg(cell->to->id())
        .arg(cell->forward)
        .arg(cell->reverse);
}

// Keeps the order of cells(), so comparing these lists checks the order of the cells as well as
// their values.
QStringList cellsText(const OdMatrix *matrix)
{
    QStringList list;
    for (const OdMatrix::OdCellData *cell : matrix->cells())
        list.append(cellText(cell));
    return list;
}

} // namespace

// Rules that the tests below rely on: a pair of zones shares one cell whichever way it is given;
// zero, negative, NaN and tiny values such as 1e-13 count as unset; a cell goes once both its
// sides are unset. A matrix emptied through its zones deletes itself later, while one emptied
// through setIntensity() stays.
class TestOdMatrix : public QObject
{
    Q_OBJECT
private slots:
    void intensities()
    {
        Network net;
        const Zones z = addZones(&net, {1, 2, 3});
        Taz *a = z.zones.at(0);
        Taz *b = z.zones.at(1);
        Taz *c = z.zones.at(2);
        OdMatrix *matrix = addMatrix(&net);

        // An unset value for a pair without a cell must neither create one nor link the zones.
        matrix->setIntensity(a, b, 0);
        QVERIFY(matrix->cells().isEmpty());
        QVERIFY(!linked(a, matrix) && !linked(b, matrix));

        matrix->setIntensity(a, b, 100);
        // The pair already has the cell 1>2, so the opposite direction fills its reverse side
        // instead of adding a cell 2>1.
        matrix->setIntensity(b, a, 50);
        QCOMPARE(cellsText(matrix), QStringList{"1>2 100/50"});
        QCOMPARE(matrix->intensity(b, a), 50.0);
        QCOMPARE(matrix->intensity(a, b), 100.0);
        QCOMPARE(matrix->intensity(a, c), 0.0);
        // A null zone reads as 0, just like a pair without a cell.
        QCOMPARE(matrix->intensity(a, nullptr), 0.0);
        QVERIFY(linked(a, matrix) && linked(b, matrix));

        // One side unset, the other still set: the cell stays with the
        // value as given.
        matrix->setIntensity(a, b, -4);
        QCOMPARE(cellsText(matrix), QStringList{"1>2 -4/50"});
        QCOMPARE(matrix->intensity(a, b), -4.0);

        // No cell joins these two yet, so the new one runs as given, 3>1. The zone list follows
        // the cells and names each zone once: a and b from 1>2, then c from 3>1.
        matrix->setIntensity(c, a, 30);
        QCOMPARE(matrix->tazList(), (QList<Taz *>{a, b, c}));
        // Both sides unset: the cell goes, a stays linked through the other.
        matrix->setIntensity(b, a, qQNaN());
        // The forward side was -4 and the reverse side is now NaN, so nothing holds the cell 1>2.
        // With 3>1 alone left, c comes before a in the zone list.
        QCOMPARE(cellsText(matrix), QStringList{"3>1 30/0"});
        QVERIFY(linked(a, matrix));
        QVERIFY(!linked(b, matrix));
        QCOMPARE(matrix->tazList(), (QList<Taz *>{c, a}));

        matrix->setIntensity(c, a, 1e-13);
        QVERIFY(matrix->cells().isEmpty());
        QVERIFY(!linked(a, matrix) && !linked(c, matrix));
        // Emptied by hand, the matrix stays.
        QPointer<OdMatrix> guard(matrix);
        // Runs any deletion posted so far; the guard would turn null if emptying the matrix had
        // posted one.
        runDeferredDeletes();
        QVERIFY(guard);
    }

    // The three cells form a ring, 1>2, 3>1 and 2>3, so each zone is part of two of them and
    // removing one zone leaves a single cell.
    void destroyedZonesTakeTheirCells()
    {
        Network net;
        const Zones z = addZones(&net, {1, 2, 3});
        OdMatrix *matrix = addMatrix(&net);
        matrix->setIntensity(z.zones.at(0), z.zones.at(1), 10);
        matrix->setIntensity(z.zones.at(2), z.zones.at(0), 20);
        matrix->setIntensity(z.zones.at(1), z.zones.at(2), 30);
        QPointer<OdMatrix> guard(matrix);
        // Takes 1>2 and 3>1 along. The pointer in z.zones dangles from here on, so only zones 2
        // and 3 are used below.
        delete z.zones.at(0);
        QCOMPARE(cellsText(matrix), QStringList{"2>3 30/0"});
        QVERIFY(linked(z.zones.at(1), matrix));
        // Removes the zone from the matrix without destroying it, so both remaining zones can
        // still be asked for their links.
        matrix->removeTaz(z.zones.at(2));
        QVERIFY(matrix->cells().isEmpty());
        QVERIFY(!linked(z.zones.at(1), matrix));
        QVERIFY(!linked(z.zones.at(2), matrix));
        // The deletion is only posted: the matrix outlives the call that emptied it and goes with
        // the deferred deletes.
        QVERIFY(guard);
        runDeferredDeletes();
        QVERIFY(!guard);
    }

    void lastZoneGoneWithItsEdge()
    {
        // The road goes, the zones go later, and with them the matrix.
        Network net;
        const Zones z = addZones(&net, {1, 2});
        OdMatrix *matrix = addMatrix(&net);
        matrix->setIntensity(z.zones.at(0), z.zones.at(1), 10);
        QPointer<OdMatrix> guard(matrix);
        QPointer<Taz> zone(z.zones.at(0));
        // Both zones know only the chain's first edge, which starts the cascade. Zone and matrix
        // must still exist right after this line, as their deletion is deferred.
        delete z.chain.nodes.at(0);
        QVERIFY(zone && guard);
        runDeferredDeletes();
        QVERIFY(!zone);
        QVERIFY(matrix->cells().isEmpty() || !guard);
        runDeferredDeletes();
        QVERIFY(!guard);
        QVERIFY(topLevel<Taz>(&net).isEmpty());
    }

    void textMatrix()
    {
        Network net;
        const Zones z = addZones(&net, {12, 15, 20});
        OdMatrix *matrix = addMatrix(&net, 3);
        // Without cells the text is the header alone, ending with the id of the matrix.
        QCOMPARE(matrix->toVFormat(), QByteArray("$OR;D2\n"
                                                 "* From-Time  To-Time\n"
                                                 "0.00 1.00\n"
                                                 "* Factor\n"
                                                 "1.00\n"
                                                 "* matrix id = 3\n"));
        matrix->setIntensity(z.zones.at(0), z.zones.at(1), 250);
        // Intensities are written with one decimal, so 80.44 becomes 80.4.
        matrix->setIntensity(z.zones.at(1), z.zones.at(0), 80.44);
        // A side of 1e-13 counts as unset, yet the text lists it.
        matrix->setIntensity(z.zones.at(2), z.zones.at(0), 7.25);
        // Fills the reverse side of 20>12. That 3 keeps the cell alive when the next line drops
        // its forward side to 1e-13.
        matrix->setIntensity(z.zones.at(0), z.zones.at(2), 3);
        matrix->setIntensity(z.zones.at(2), z.zones.at(0), 1e-13);
        QCOMPARE(matrix->cells().size(), 2);
        // Each cell gives two rows, forward and then reverse with the zones swapped: 20>12 with
        // 1e-13/3 becomes 20 to 12 with 0.0 and 12 to 20 with 3.0.
        QCOMPARE(matrix->toVFormat(), QByteArray("$OR;D2\n"
                                                 "* From-Time  To-Time\n"
                                                 "0.00 1.00\n"
                                                 "* Factor\n"
                                                 "1.00\n"
                                                 "* matrix id = 3\n"
                                                 "12\t15\t250.0\n"
                                                 "15\t12\t80.4\n"
                                                 "20\t12\t0.0\n"
                                                 "12\t20\t3.0\n"));
    }

    void element()
    {
        Network net;
        const Zones z = addZones(&net, {12, 15, 20});
        OdMatrix *matrix = addMatrix(&net, 3);
        matrix->setObjectName("peak");
        QSignalSpy typeSpy(matrix, SIGNAL(vehiclesTypeChanged(QVariant)));
        matrix->setVehiclesType(Lane::vcBus);
        matrix->setVehiclesType(Lane::vcBus);
        // Setting the same type again sends no second signal.
        QCOMPARE(typeSpy.size(), 1);
        QCOMPARE(typeSpy.at(0).at(0), QVariant(int(Lane::vcBus)));
        matrix->setIntensity(z.zones.at(0), z.zones.at(1), 250);
        matrix->setIntensity(z.zones.at(1), z.zones.at(0), 80.4);
        matrix->setIntensity(z.zones.at(2), z.zones.at(0), 7.25);
        // An unset side is left out of the element: the second Cell has no reverse attribute,
        // unlike the text matrix, which would list a row for it.
        matrix->setIntensity(z.zones.at(0), z.zones.at(2), 1e-13);
        const QByteArray expected = "<OdMatrix name=\"peak\" id=\"3\" veh_type=\"256\">"
                                    "<Cell from=\"12\" to=\"15\" forward=\"250.00\" "
                                    "reverse=\"80.40\"/>"
                                    "<Cell from=\"20\" to=\"12\" forward=\"7.25\"/></OdMatrix>";
        QCOMPARE(elementText(matrix), expected);
        QCOMPARE(elementText(matrix, true), expected);

        // The copy is never added to the network, hence isNew() below. Its zones are still found
        // in net by their ids and linked to it.
        OdMatrix copy;
        QCOMPARE(reloadElement(&copy, &net, expected), QString());
        QCOMPARE(cellsText(&copy), (QStringList{"12>15 250/80.4", "20>12 7.25/0"}));
        QCOMPARE(copy.vehiclesType(), Lane::vcBus);
        QCOMPARE(elementText(&copy), expected);
        QVERIFY(copy.isNew());
        QVERIFY(linked(z.zones.at(2), &copy));
    }

    // An intensity that two decimals round to zero is still one: its cell
    // reads back with its zones linked, and the document saves the same.
    void tinyIntensityReadsBack()
    {
        // Written with two decimals, 0.004 and 3e-5 would both be saved as 0.00 and read back as
        // unset, and the cell with its links would be lost.
        Network net;
        const Zones z = addZones(&net, {12, 15});
        OdMatrix *matrix = addMatrix(&net, 3);
        matrix->setIntensity(z.zones.at(0), z.zones.at(1), 0.004);
        matrix->setIntensity(z.zones.at(1), z.zones.at(0), 3e-5);
        const QByteArray saved = saveNetwork(net);

        // Loading into a second network means new objects, so they are looked up by the ids fixed
        // above.
        Network copy;
        QVERIFY2(loadNetwork(copy, saved), qPrintable(copy.errorString()));
        auto *read = qobject_cast<OdMatrix *>(copy.findObject(3));
        auto *a = qobject_cast<Taz *>(copy.findObject(12));
        auto *b = qobject_cast<Taz *>(copy.findObject(15));
        QVERIFY(read && a && b);
        QCOMPARE(read->cells().size(), 1);
        QCOMPARE(read->intensity(a, b), 0.004);
        QCOMPARE(read->intensity(b, a), 3e-5);
        QVERIFY(linked(a, read) && linked(b, read));
        QCOMPARE(saveNetwork(copy), saved);
    }

    // An expected error has the form "tag|message", the tag naming the element whose position the
    // message starts with. An empty one means that reading succeeds.
    void reading_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("error");
        // Forward -5 is unset and creates no cell, so the reverse 7 makes one of its own, stored
        // the other way round as 15>12 7/0.
        QTest::newRow("reverse only, for a pair without a cell")
            << "<OdMatrix id=\"3\"><Cell from=\"12\" to=\"15\" forward=\"-5\" reverse=\"7\"/>"
               "</OdMatrix>"
            << QStringList{"15>12 7/0"} << "";
        // The second Cell runs against the first, so its forward 6 lands on the reverse side of
        // 12>15.
        QTest::newRow("two cells for one pair join")
            << "<OdMatrix id=\"3\"><Cell from=\"12\" to=\"15\" forward=\"5\"/>"
               "<Cell from=\"15\" to=\"12\" forward=\"6\"/></OdMatrix>"
            << QStringList{"12>15 5/6"} << "";
        QTest::newRow("nothing set")
            << "<OdMatrix id=\"3\"><Cell from=\"12\" to=\"15\"/></OdMatrix>" << QStringList{} << "";
        QTest::newRow("from of no zone")
            << "<OdMatrix id=\"3\"><Cell from=\"1\" to=\"15\"/></OdMatrix>" << QStringList{}
            << "Cell|Invalid 'from' taz '1' in O/D matrix";
        // An id that isn't a number fails as a bad attribute, before any zone is looked up; a
        // missing one, in the next row, fails as an unknown zone with an empty id.
        QTest::newRow("to of no zone")
            << "<OdMatrix id=\"3\"><Cell from=\"12\" to=\"x5\"/></OdMatrix>" << QStringList{}
            << "Cell|'to' attribute is invalid";
        QTest::newRow("to missing") << "<OdMatrix id=\"3\"><Cell from=\"12\"/></OdMatrix>"
                                    << QStringList{} << "Cell|Invalid 'to' taz '' in O/D matrix";
        QTest::newRow("type not a number")
            << "<OdMatrix id=\"3\" veh_type=\"bus\"/>" << QStringList{}
            << "OdMatrix|'veh_type' attribute is invalid";
    }

    void reading()
    {
        QFETCH(QString, element);
        QFETCH(QStringList, cells);
        QFETCH(QString, error);
        Network net;
        addZones(&net, {12, 15});
        OdMatrix matrix;
        const QString result = reloadElement(&matrix, &net, element.toUtf8());
        if (!error.isEmpty()) {
            const QStringList parts = error.split('|');
            // The position is worked out on the element with "<Network>" in front of it, so the
            // prefix matches only if the reader counts that tag too.
            QCOMPARE(result, positionPrefix("<Network>" + element, parts.at(0)) + parts.at(1));
            return;
        }
        QCOMPARE(result, QString());
        QCOMPARE(cellsText(&matrix), cells);
        // None of the rows that get this far has a veh_type, which reads as 0.
        QCOMPARE(int(matrix.vehiclesType()), 0);
    }

    void reloadInPlaceGivesAFreshMatrix()
    {
        Network net;
        const Zones z = addZones(&net, {12, 15, 20});
        const QByteArray bare = "<OdMatrix id=\"3\" veh_type=\"1\">"
                                "<Cell from=\"15\" to=\"20\" forward=\"9.00\"/></OdMatrix>";
        // The yardstick: a new matrix that has read the same element and nothing else.
        OdMatrix fresh;
        QCOMPARE(reloadElement(&fresh, &net, bare), QString());

        // Gives the matrix a name, a cell, a dynamic property, an extended text and a child, none
        // of which the element mentions; reading it must clear them all.
        OdMatrix *matrix = addMatrix(&net, 3);
        matrix->setObjectName("busy");
        matrix->setIntensity(z.zones.at(0), z.zones.at(1), 40);
        matrix->setProperty("colour", "red");
        matrix->setExtended("note");
        (new CustomObject(matrix))->setObjectName("Extra");
        QCOMPARE(reloadElement(matrix, &net, bare), QString());
        QCOMPARE(matrix->objectName(), QString());
        QCOMPARE(cellsText(matrix), QStringList{"15>20 9/0"});
        QVERIFY(!linked(z.zones.at(0), matrix));
        QVERIFY(matrix->children().isEmpty());
        // Compared with the fresh matrix rather than with an empty list, so properties that
        // reading itself may set don't count as leftovers.
        QCOMPARE(matrix->dynamicPropertyNames(), fresh.dynamicPropertyNames());
        QCOMPARE(elementText(matrix), elementText(&fresh));
        QPointer<OdMatrix> guard(matrix);
        // Reading drops the old cell 12>15 on the way; that must not leave a deletion of the
        // matrix pending.
        runDeferredDeletes();
        QVERIFY(guard);
    }

    void identity()
    {
        OdMatrix matrix;
        QCOMPARE(OdMatrix::tag(), QString("OdMatrix"));
        QCOMPARE(matrix.jsonTag(), QString("od_matrix"));
        QCOMPARE(matrix.property("className").toString(), QString("Origin-destination matrix"));
        QCOMPARE(matrix.vehiclesType(), Lane::vcPrivate);
        // setProperty() returns true only for a declared property, so this also shows that
        // vehiclesType is one and takes the enum value.
        QVERIFY(matrix.setProperty("vehiclesType", QVariant::fromValue(Lane::vcTruck)));
        QCOMPARE(matrix.vehiclesType(), Lane::vcTruck);
    }
};

KAV_TEST(TestOdMatrix)
#include "tst_odmatrix.moc"
