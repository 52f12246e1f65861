// The table of objects by id against std::map over runs of insertions and
// removals: ids that share their home slot, runs that wrap round the end of
// the array, removals inside a run (the entries after it move back), growth
// while entries sit at the end, and replacement of an id's object.
#include "testregistry.h"

#include "geometry/kernel/idtable.h"

#include <QtTest>

#include <map>
#include <set>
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

// The registry of a network as the search for free ids sees it, counting
// the look-ups: the work of a search.
struct CountingRegistry
{
    std::set<int> ids;
    mutable qint64 lookups = 0;
    bool contains(int id) const
    {
        ++lookups;
        return ids.count(id) != 0;
    }
};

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

    // Once the next new id has passed the lowest, a new object takes the
    // free id nearest the lowest, also after objects have gone and ids were
    // moved, and a network of n objects given ids one by one looks up a
    // number of ids in proportion to n (a search from the lowest up each
    // time looks up about n * n / 2).
    void freeIdSearch_data()
    {
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("removeShare");
        QTest::newRow("ids handed out one after another") << 20000 << 0;
        QTest::newRow("objects going on the way") << 20000 << 30;
        QTest::newRow("most objects going") << 5000 << 60;
    }
    void freeIdSearch()
    {
        QFETCH(int, objects);
        QFETCH(int, removeShare);
        const int lowest = -(1 << 30);
        std::mt19937 random(uint(objects + removeShare));
        std::uniform_int_distribution<int> percent(0, 99);
        CountingRegistry registry;
        // A document set the next new id at the lowest and held the lowest
        // id and a few above it.
        for (int id : {lowest, lowest + 1, lowest + 3, lowest + 7})
            registry.ids.insert(id);
        int nextNewId = lowest - 1;
        KavKernel::FreeIdSearch search;
        // The free ids of the part of the range the network reaches, the
        // lowest first.
        std::set<int> free;
        for (int id = lowest; id < lowest + 2 * objects + 16; ++id) {
            if (!registry.ids.count(id))
                free.insert(id);
        }
        std::vector<int> held(registry.ids.cbegin(), registry.ids.cend());
        int taken = 0;
        int released = 0;
        for (int step = 0; taken < objects; ++step) {
            if (!held.empty() && percent(random) < removeShare) {
                const size_t at = size_t(random() % held.size());
                const int id = held[at];
                held[at] = held.back();
                held.pop_back();
                registry.ids.erase(id);
                free.insert(id);
                search.released(id);
                ++released;
            } else {
                const int expected = *free.begin();
                const int id = KavKernel::takeNewId(nextNewId, lowest, registry, search);
                QCOMPARE(id, expected);
                free.erase(id);
                registry.ids.insert(id);
                held.push_back(id);
                ++taken;
            }
            // A move of ids starts the search again.
            if (step == objects / 2 && !held.empty()) {
                const int moved = held.front();
                registry.ids.erase(moved);
                free.insert(moved);
                registry.ids.insert(moved + 5 * objects);
                held.front() = moved + 5 * objects;
                search.reset();
            }
        }
        QCOMPARE(nextNewId, lowest - 1);
        // Every id passed once, every id let go of looked up a few times,
        // the one start again after the move (it passes at most every id).
        const qint64 bound = 3 * qint64(taken) + 3 * qint64(released) + 2 * qint64(taken) + 16;
        QVERIFY2(registry.lookups <= bound,
                 qPrintable(QStringLiteral("%1 look-ups for %2 ids").arg(registry.lookups).arg(taken)));
    }

    // Within the range the next new id counts down, whatever the registry
    // holds; the search is not asked.
    void newIdsCountDownWithinTheRange()
    {
        CountingRegistry registry;
        registry.ids.insert(-5);
        KavKernel::FreeIdSearch search;
        int nextNewId = -4;
        QCOMPARE(KavKernel::takeNewId(nextNewId, -6, registry, search), -4);
        QCOMPARE(KavKernel::takeNewId(nextNewId, -6, registry, search), -5);
        QCOMPARE(KavKernel::takeNewId(nextNewId, -6, registry, search), -6);
        QCOMPARE(registry.lookups, qint64(0));
        QCOMPARE(nextNewId, -7);
        // Past the lowest: the free id nearest to it, each one once.
        QCOMPARE(KavKernel::takeNewId(nextNewId, -6, registry, search), -6);
        QCOMPARE(KavKernel::takeNewId(nextNewId, -6, registry, search), -4);
        QCOMPARE(nextNewId, -7);
    }
};

KAV_TEST(TestIdTable)
#include "tst_idtable.moc"
