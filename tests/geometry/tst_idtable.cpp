// The table of objects by id against std::map over runs of insertions and
// removals: ids that share their home slot, runs that wrap round the end of
// the array, removals inside a run (the entries after it move back), growth
// while entries sit at the end, and replacement of an id's object.
#include "testregistry.h"

#include "geometry/kernel/idtable.h"

#include <QtTest>

#include <map>
#include <random>

namespace {

struct Obj
{
    int tag;
};

// The table equals the map: every id of the map finds its object, the sizes
// agree and iteration names each entry once.
bool same(const KavKernel::IdTable<Obj> &table, const std::map<int, Obj *> &map, int probeLow,
          int probeHigh)
{
    if (table.size() != int(map.size()))
        return false;
    for (int id = probeLow; id <= probeHigh; ++id) {
        const auto it = map.find(id);
        if (table.value(id) != (it == map.end() ? nullptr : it->second))
            return false;
        if (table.contains(id) != (it != map.end()))
            return false;
    }
    std::map<int, Obj *> seen;
    bool twice = false;
    table.forEach([&](int id, Obj *obj) { twice = !seen.emplace(id, obj).second || twice; });
    return !twice && seen == map;
}

} // namespace

class TestIdTable : public QObject
{
    Q_OBJECT

private slots:
    void empty()
    {
        KavKernel::IdTable<Obj> table;
        QVERIFY(table.isEmpty());
        QVERIFY(!table.value(0));
        QVERIFY(!table.value(-5));
        QVERIFY(!table.remove(7));
        Obj a{1};
        table.insert(7, &a);
        table.clear();
        QVERIFY(table.isEmpty());
        QVERIFY(!table.value(7));
        table.insert(7, &a);
        QCOMPARE(table.value(7), &a);
    }

    void againstMap_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("removeShare");
        // Few ids, many steps: the same slots are filled and emptied again
        // and again, runs wrap round a small array.
        QTest::newRow("few ids") << 0 << 40 << 4000 << 50;
        // Negative ids (new objects count down) next to positive ones.
        QTest::newRow("signed ids") << -300 << 300 << 6000 << 40;
        // Growth through several sizes with some removals on the way.
        QTest::newRow("growing") << 1 << 20000 << 30000 << 20;
        // Ids far apart, as a document may give them.
        QTest::newRow("sparse") << -2000000000 << 2000000000 << 5000 << 30;
    }

    void againstMap()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, steps);
        QFETCH(int, removeShare);
        std::mt19937 random(uint(steps + low));
        std::uniform_int_distribution<int> idOf(low, high);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<Obj> objects(static_cast<size_t>(steps));
        KavKernel::IdTable<Obj> table;
        std::map<int, Obj *> map;
        std::vector<int> ids;
        for (int step = 0; step < steps; ++step) {
            objects[size_t(step)].tag = step;
            if (!map.empty() && percent(random) < removeShare) {
                // An id that is there (mostly) or one that is not.
                const int id = percent(random) < 80 ? ids[size_t(random() % ids.size())] : idOf(random);
                const bool had = map.erase(id) > 0;
                QCOMPARE(table.remove(id), had);
            } else {
                const int id = idOf(random);
                map[id] = &objects[size_t(step)];
                table.insert(id, &objects[size_t(step)]);
                ids.push_back(id);
            }
            if (step % 97 == 0 && qint64(high) - low <= 1000)
                QVERIFY2(same(table, map, low - 2, high + 2), qPrintable(QString::number(step)));
        }
        // Probing a sparse range id by id is out of the question: the ids
        // used, and their neighbours.
        for (int id : ids) {
            const auto it = map.find(id);
            QCOMPARE(table.value(id), it == map.end() ? nullptr : it->second);
            if (id < high) {
                const auto next = map.find(id + 1);
                QCOMPARE(table.value(id + 1), next == map.end() ? nullptr : next->second);
            }
        }
        QVERIFY(same(table, map, 0, -1));
        // Everything out again, in the order it came.
        for (int id : ids) {
            const bool had = map.erase(id) > 0;
            QCOMPARE(table.remove(id), had);
        }
        QVERIFY(table.isEmpty());
    }

    // Inserting again replaces; an entry leaves only its own holder's removal;
    // inserting a null object removes the entry.
    void replaceAndNull()
    {
        KavKernel::IdTable<Obj> table;
        Obj a{1}, b{2};
        table.insert(5, &a);
        table.insert(5, &b);
        QCOMPARE(table.size(), 1);
        QCOMPARE(table.value(5), &b);
        QVERIFY(!table.remove(5, &a));
        QCOMPARE(table.value(5), &b);
        QVERIFY(table.remove(5, &b));
        table.insert(5, &b);
        table.insert(5, nullptr);
        QVERIFY(table.isEmpty());
        QVERIFY(!table.contains(5));
    }
};

KAV_TEST(TestIdTable)
#include "tst_idtable.moc"
