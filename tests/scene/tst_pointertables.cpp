// The open-addressed tables of the editor and the scene network: values by
// pointer, sets that tell their members in arrival order, and the scene's
// ordered item set, each checked against a plain ordered map or list over
// runs of insertions and removals that wrap around the end of the array and
// take entries out of the middle of collision runs.
#include "testregistry.h"

#include "orderedset_p.h"
#include "scene/common/pointertable_p.h"

#include <QMultiHash>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <vector>

using namespace Kavrelga;

namespace {

struct Thing
{
    int id;
};

// Keys of the random runs, numbered.
std::vector<Thing> things(int count)
{
    std::vector<Thing> pool(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pool[size_t(i)].id = i;
    return pool;
}

// The columns of a random run: how many keys, how many steps, the seed.
void randomRunColumns()
{
    QTest::addColumn<int>("things");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("seed");
}

} // namespace

class TestPointerTables : public QObject
{
    Q_OBJECT

private slots:
    void tableAgainstMap_data()
    {
        randomRunColumns();
        // Few keys in a small array: long collision runs and wrap-arounds.
        QTest::newRow("few keys") << 12 << 4000 << 1;
        QTest::newRow("growing and shrinking") << 3000 << 40000 << 2;
        QTest::newRow("many removals") << 600 << 20000 << 3;
    }
    void tableAgainstMap()
    {
        QFETCH(int, things);
        QFETCH(int, steps);
        QFETCH(int, seed);
        const std::vector<Thing> pool = ::things(things);
        std::mt19937 random(static_cast<quint32>(seed));
        PointerTable<Thing, int> table;
        std::map<const Thing *, int> expected;
        for (int step = 0; step < steps; ++step) {
            const Thing *key = &pool[random() % pool.size()];
            switch (random() % 4) {
            case 0:
            case 1:
                table.insert(key, step);
                expected[key] = step;
                break;
            case 2:
                QCOMPARE(table.remove(key), expected.erase(key) == 1);
                break;
            default: {
                const auto it = expected.find(key);
                QCOMPARE(table.take(key, -1), it == expected.end() ? -1 : it->second);
                if (it != expected.end())
                    expected.erase(it);
            }
            }
            QCOMPARE(table.size(), int(expected.size()));
            if (step % 97 == 0 || things < 100) {
                for (const Thing &thing : pool) {
                    const auto it = expected.find(&thing);
                    QCOMPARE(table.contains(&thing), it != expected.end());
                    QCOMPARE(table.value(&thing, -1), it == expected.end() ? -1 : it->second);
                }
            }
        }
        QVERIFY(!table.contains(nullptr));
        QCOMPARE(table.value(nullptr, -2), -2);
        table.clear();
        QVERIFY(table.isEmpty());
        QVERIFY(!table.contains(&pool[0]));
    }

    // Several values per key, against QMultiHash: each key's values newest
    // first, also after removals from the middle of a key's run and growth
    // and shrinking of the array (which move entries of one key past each
    // other); take gives the newest.
    void multiTableAgainstMultiHash_data()
    {
        randomRunColumns();
        QTest::newRow("few keys, many values each") << 5 << 6000 << 4;
        QTest::newRow("growing and shrinking") << 2000 << 40000 << 5;
    }
    void multiTableAgainstMultiHash()
    {
        QFETCH(int, things);
        QFETCH(int, steps);
        QFETCH(int, seed);
        const std::vector<Thing> pool = ::things(things);
        std::mt19937 random(static_cast<quint32>(seed));
        PointerMultiTable<Thing, int> table;
        QMultiHash<const Thing *, int> expected;
        int next = 0;
        for (int step = 0; step < steps; ++step) {
            const Thing *key = &pool[random() % pool.size()];
            const QList<int> had = expected.values(key);
            // Growth first, then a phase that empties most keys.
            const bool growing = step < steps / 2;
            switch (random() % (growing ? 5 : 4)) {
            case 0:
            case 4:
                table.insert(key, ++next);
                expected.insert(key, next);
                break;
            case 1: {
                // One value out of the middle (or none the key has).
                const int value =
                    had.isEmpty() || random() % 5 == 0 ? -7 : had.at(int(random() % uint(had.size())));
                QCOMPARE(table.remove(key, value), expected.remove(key, value) == 1);
                break;
            }
            case 2:
                QCOMPARE(table.take(key, -1), had.isEmpty() ? -1 : expected.take(key));
                break;
            default:
                if (random() % 3 == 0)
                    QCOMPARE(table.remove(key), expected.remove(key));
                else
                    QCOMPARE(table.value(key, -1), had.isEmpty() ? -1 : had.first());
            }
            QCOMPARE(table.size(), expected.size());
            if (step % 89 == 0 || things < 10) {
                for (const Thing &thing : pool) {
                    QCOMPARE(table.values(&thing), expected.values(&thing));
                    QCOMPARE(table.count(&thing), expected.count(&thing));
                    QCOMPARE(table.contains(&thing), expected.contains(&thing));
                }
            }
        }
        QVERIFY(table.values(nullptr).isEmpty());
        QCOMPARE(table.take(nullptr, -2), -2);
        table.clear();
        QVERIFY(table.isEmpty());
        QVERIFY(table.values(&pool[0]).isEmpty());
    }

    // Members come out in the order they came, each once, those gone left
    // out, one that came back in its new place.
    void setOrder()
    {
        std::vector<Thing> pool(200);
        PointerSet<Thing> set;
        for (Thing &thing : pool)
            set.insert(&thing);
        set.insert(&pool[5]); // already there: keeps its place
        for (size_t i = 0; i < pool.size(); i += 3)
            QVERIFY(set.remove(&pool[i]));
        QVERIFY(!set.remove(&pool[0]));
        set.insert(&pool[0]);
        std::vector<Thing *> expected;
        for (size_t i = 0; i < pool.size(); ++i) {
            if (i % 3 != 0)
                expected.push_back(&pool[i]);
        }
        expected.push_back(&pool[0]);
        QVERIFY(set.members() == expected);
        QCOMPARE(set.size(), int(expected.size()));
        for (Thing *thing : expected)
            set.remove(thing);
        QVERIFY(set.isEmpty());
        QVERIFY(set.members().empty());
        set.insert(&pool[7]);
        QVERIFY(set.members() == std::vector<Thing *>{&pool[7]});
    }

    // The scene's item set against a list through removals that close up
    // its array.
    void orderedSetAgainstList()
    {
        std::vector<Thing> pool(2000);
        std::mt19937 random(7);
        OrderedSet<Thing *> set;
        std::list<Thing *> expected;
        for (int step = 0; step < 20000; ++step) {
            Thing *thing = &pool[random() % pool.size()];
            const bool there = std::find(expected.begin(), expected.end(), thing) != expected.end();
            if (random() % 3 == 0) {
                QCOMPARE(set.remove(thing), there);
                expected.remove(thing);
            } else {
                QCOMPARE(set.append(thing), !there);
                if (!there)
                    expected.push_back(thing);
            }
            if (step % 499 == 0) {
                QVERIFY(set.toList() == expected);
                QVERIFY(std::equal(set.begin(), set.end(), expected.begin(), expected.end()));
            }
        }
        QCOMPARE(set.size(), int(expected.size()));
        QVERIFY(set.toList() == expected);
        for (Thing &thing : pool) {
            const bool there =
                std::find(expected.begin(), expected.end(), &thing) != expected.end();
            QCOMPARE(set.contains(&thing), there);
        }
        QVERIFY(!set.append(nullptr));
        set.clear();
        QVERIFY(set.isEmpty());
        QVERIFY(set.begin() == set.end());
    }

    // Taking entries until none is left yields each entry once, also when
    // each step removes another entry as an item's destructor may, and the
    // table shrinks meanwhile.
    void takeAnyWhileOthersGo()
    {
        std::vector<Thing> keys(1000);
        std::vector<Thing> values(1000);
        PointerTable<Thing, Thing *> table;
        for (size_t i = 0; i < keys.size(); ++i)
            table.insert(&keys[i], &values[i]);
        QCOMPARE(table.size(), 1000);
        QSet<Thing *> taken;
        QSet<Thing *> removedMeanwhile;
        Thing *key = nullptr;
        Thing *value = nullptr;
        int step = 0;
        while (table.takeAny(&key, &value)) {
            QVERIFY(!taken.contains(key));
            QVERIFY(!removedMeanwhile.contains(key));
            QCOMPARE(value - values.data(), key - keys.data());
            taken.insert(key);
            Thing *other = &keys[size_t((step++ * 7919) % 1000)];
            if (table.remove(other))
                removedMeanwhile.insert(other);
        }
        QCOMPARE(taken.size() + removedMeanwhile.size(), 1000);
        QVERIFY(table.isEmpty());
        QVERIFY(!table.takeAny(&key, &value));
        // Every entry once through forEach, keys and values; a null key is
        // never stored.
        for (size_t i = 0; i < 300; ++i)
            table.insert(&keys[i], &values[i]);
        table.insert(nullptr, &values[0]);
        int visited = 0;
        table.forEach([&](Thing *k, Thing *v) {
            ++visited;
            QCOMPARE(v - values.data(), k - keys.data());
        });
        QCOMPARE(visited, 300);
        const QList<Thing *> keyList = table.keys();
        QCOMPARE(QSet<Thing *>(keyList.begin(), keyList.end()).size(), 300);
        QCOMPARE(table.values().size(), 300);
    }
};

KAV_TEST(TestPointerTables)
#include "tst_pointertables.moc"
