// The editor's open-addressed tables: values by pointer and sets that tell
// their members in arrival order, each checked against a plain ordered map
// over runs of insertions and removals that wrap around the end of the array
// and take entries out of the middle of collision runs.
#include "testregistry.h"

#include "pointertable_p.h"

#include <QtTest>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

struct Thing
{
    int id;
};

} // namespace

class TestPointerTables : public QObject
{
    Q_OBJECT

private slots:
    void tableAgainstMap_data()
    {
        QTest::addColumn<int>("things");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("seed");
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
        std::vector<Thing> pool(static_cast<size_t>(things));
        for (int i = 0; i < things; ++i)
            pool[size_t(i)].id = i;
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
};

KAV_TEST(TestPointerTables)
#include "tst_pointertables.moc"
