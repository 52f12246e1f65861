// An edge whose two ends are one node: moving one end keeps the node's link
// for the other.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QPointer>
#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

class TestEdgeEnds : public QObject
{
    Q_OBJECT
private slots:
    void loopKeepsTheLinkOfItsOtherEnd_data()
    {
        QTest::addColumn<bool>("moveStart");
        QTest::newRow("end moved") << false;
        QTest::newRow("start moved") << true;
    }

    void loopKeepsTheLinkOfItsOtherEnd()
    {
        QFETCH(bool, moveStart);
        auto *net = new Network;
        Node *s = addNode(net, QPointF(0, 0));
        Node *t = addNode(net, QPointF(100, 0));
        Edge *loop = addEdge(net, s, s, 1);
        loop->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {50, 50}, {0, 0}}));
        if (moveStart)
            loop->setStart(t);
        else
            loop->setEnd(t);
        QCOMPARE(s->edges(), QList<Edge *>{loop});
        QCOMPARE(t->edges(), QList<Edge *>{loop});

        // The node that is still an end takes the edge with it.
        QPointer<Edge> guard(loop);
        delete s;
        QVERIFY(!guard);
        delete net;
    }
};

KAV_TEST(TestEdgeEnds)
#include "tst_edgeends.moc"
