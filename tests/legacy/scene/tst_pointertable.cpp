// The flat pointer table that maps the legacy scene network's objects to
// their items: every sequence of insertions and removals answers as a hash
// would, also where removals shift entries back across the end of the array,
// and taking entries one at a time empties it while entries go meanwhile.
#include "testregistry.h"

#include "scene/common/pointertable_p.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {

struct K
{
    int n;
};
struct V
{
    int n;
};

using Table = PointerTable<K, V>;

// Every answer of table equals the reference's, for every key of keys.
bool sameAs(const Table &table, const QHash<K *, V *> &reference, std::vector<K> &keys)
{
    if (table.size() != reference.size())
        return false;
    for (K &key : keys) {
        if (table.value(&key) != reference.value(&key, nullptr))
            return false;
        if (table.contains(&key) != reference.contains(&key))
            return false;
    }
    int visited = 0;
    bool same = true;
    table.forEach([&](K *key, V *value) {
        ++visited;
        same = same && reference.value(key, nullptr) == value;
    });
    return same && visited == reference.size();
}

} // namespace

class TestPointerTable : public QObject
{
    Q_OBJECT

private slots:
    void againstHash_data()
    {
        QTest::addColumn<int>("keyCount");
        QTest::addColumn<int>("operations");
        QTest::addColumn<quint32>("seed");
        // Few keys in a table of 16 slots: long runs that wrap around.
        QTest::newRow("crowded small table") << 7 << 4000 << 1u;
        QTest::newRow("growing and shrinking") << 3000 << 40000 << 2u;
        QTest::newRow("at the growth limit") << 16 << 5000 << 3u;
    }

    void againstHash()
    {
        QFETCH(int, keyCount);
        QFETCH(int, operations);
        QFETCH(quint32, seed);
        std::vector<K> keys(std::size_t(keyCount), K{0});
        std::vector<V> values(64, V{0});
        QRandomGenerator random(seed);
        Table table;
        QHash<K *, V *> reference;
        for (int i = 0; i < operations; ++i) {
            K *key = &keys[random.bounded(keyCount)];
            // Two insertions for one removal until the table is well filled,
            // then as many of each.
            const bool insert = random.bounded(reference.size() < keyCount / 2 ? 3 : 2) != 0;
            if (insert) {
                V *value = &values[random.bounded(int(values.size()))];
                table.insert(key, value);
                reference.insert(key, value);
            } else {
                QCOMPARE(table.remove(key), reference.remove(key) == 1);
            }
            if (i % 97 == 0 || keyCount < 10)
                QVERIFY2(sameAs(table, reference, keys), qPrintable(QString::number(i)));
        }
        QVERIFY(sameAs(table, reference, keys));
        table.clear();
        QCOMPARE(table.size(), 0);
        QCOMPARE(table.value(&keys[0], &values[0]), &values[0]);
    }

    // Taking entries until none is left yields each entry once, also when
    // each step removes another entry as an item's destructor may.
    void takeAnyWhileOthersGo()
    {
        std::vector<K> keys(1000, K{0});
        std::vector<V> values(1000, V{0});
        Table table;
        table.reserve(10);
        for (std::size_t i = 0; i < keys.size(); ++i)
            table.insert(&keys[i], &values[i]);
        QCOMPARE(table.size(), 1000);
        QSet<K *> taken;
        QSet<K *> removedMeanwhile;
        K *key = nullptr;
        V *value = nullptr;
        int step = 0;
        while (table.takeAny(&key, &value)) {
            QVERIFY(!taken.contains(key));
            QVERIFY(!removedMeanwhile.contains(key));
            QCOMPARE(value - values.data(), key - keys.data());
            taken.insert(key);
            K *other = &keys[std::size_t((step++ * 7919) % 1000)];
            if (table.remove(other))
                removedMeanwhile.insert(other);
        }
        QCOMPARE(taken.size() + removedMeanwhile.size(), 1000);
        QVERIFY(table.isEmpty());
        QVERIFY(!table.takeAny(&key, &value));
        // A null key is never stored.
        table.insert(nullptr, &values[0]);
        QVERIFY(table.isEmpty());
        QCOMPARE(table.value(nullptr), nullptr);
    }
};

KAV_TEST(TestPointerTable)
#include "tst_pointertable.moc"
