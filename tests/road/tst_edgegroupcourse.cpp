// Courses of the edges of a group in both directions around an intermediate
// node that does not stand in the middle of the group.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

class TestEdgeGroupCourse : public QObject
{
    Q_OBJECT
private slots:
    void bothDirectionsMeetAtTheNode_data()
    {
        QTest::addColumn<bool>("reverseFirst");
        QTest::newRow("forward edges added first") << false;
        QTest::newRow("reverse edges added first") << true;
    }

    void bothDirectionsMeetAtTheNode()
    {
        // A at 0, M at 60, B at 200; one lane of 3.5 each way: the courses
        // lie 1.75 to either side of the skeleton.
        QFETCH(bool, reverseFirst);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *m = addNode(&net, QPointF(60, 0));
        Node *b = addNode(&net, QPointF(200, 0));
        Edge *am = addEdge(&net, a, m, 1, 3.5);
        Edge *mb = addEdge(&net, m, b, 1, 3.5);
        Edge *bm = addEdge(&net, b, m, 1, 3.5);
        Edge *ma = addEdge(&net, m, a, 1, 3.5);
        const QList<Edge *> order =
            reverseFirst ? QList<Edge *>{bm, ma, am, mb} : QList<Edge *>{am, mb, bm, ma};
        EdgeGroup *group = addGroup(&net, a, b, order);
        QCOMPARE(group->nodes(), QList<Node *>{m});

        const QList<QPair<Edge *, QLineF>> expected = {{am, QLineF(0, -1.75, 60, -1.75)},
                                                       {mb, QLineF(60, -1.75, 200, -1.75)},
                                                       {bm, QLineF(200, 1.75, 60, 1.75)},
                                                       {ma, QLineF(60, 1.75, 0, 1.75)}};
        for (const auto &entry : expected) {
            const GeoPolyline &skeleton = entry.first->skeleton();
            QVERIFY2(skeleton.count() == 2, qPrintable(skeleton.toString(false)));
            QVERIFY2(QLineF(skeleton.constFirst(), entry.second.p1()).length() < 1e-6 &&
                         QLineF(skeleton.constLast(), entry.second.p2()).length() < 1e-6,
                     qPrintable(skeleton.toString(false)));
        }
    }
};

KAV_TEST(TestEdgeGroupCourse)
#include "tst_edgegroupcourse.moc"
