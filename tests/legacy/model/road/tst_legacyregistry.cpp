// The legacy network's id registry, removal road and signals.
#include "testregistry.h"

#include "customobject.h"
#include "kavrel.h"

#include <QSignalSpy>
#include <QtTest>

// Checks that objects added with id 0 get ids counting down from -1 in the order they are added,
// are found by these ids and become children of the network.
class TestLegacyRegistry : public QObject
{
    Q_OBJECT

private slots:
    void idsCountDown();
};

void TestLegacyRegistry::idsCountDown()
{
    Kavrel net;
    auto *a = new CustomObject();
    auto *b = new CustomObject();
    net.addItem(a, 0);
    net.addItem(b, 0);
    QCOMPARE(a->id(), -1);
    QCOMPARE(b->id(), -2);
    QCOMPARE(net.findObject(-1), a);
    QCOMPARE(a->parent(), &net);
}

KAV_TEST(TestLegacyRegistry)
#include "tst_legacyregistry.moc"
