// The pedestrian-matrix dialog: the sidewalks it lists, the stored tree, the
// anchored scene selection with its highlighting on and off the diagonal,
// and lanes deleted while it is open.
#include "matrixfixture.h"
#include "testregistry.h"

#include "legacy/road/split.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

using namespace MatrixTest;
using DialogTest::ModalAnswerer;

namespace {

void allow(Lane *lane, Split::VehicleClasses classes)
{
    lane->split(0)->setAllowed(classes);
}

// Three dead-end edges: a sidewalk on each side of edge 0, one sidewalk
// (its forward lane) beside a car lane on edge 1, none on edge 2.
struct Walks : Star
{
    Walks() : Star({"E0", "E1", "E2"})
    {
        allow(in(0), Split::vcPedestrian | Split::vcBicycle);
        allow(out(0), Split::vcPedestrian);
        allow(in(1), Split::vcPedestrian);
        net->forceUpdateGeometry();
    }
};

QString label(Lane *lane)
{
    return lane->objectName().isEmpty() ? QString::number(lane->id()) : lane->objectName();
}

} // namespace

class TestLegacyPedestrianMatrix : public QObject
{
    Q_OBJECT

private slots:
    void lanesStoredAndReopened()
    {
        ModalAnswerer answerer;
        Walks s;
        // Names do not reorder.
        s.out(0)->setObjectName(QStringLiteral("a"));
        s.in(0)->setObjectName(QStringLiteral("z"));
        // From the dead ends in node order, then the junction's edges from
        // the last: the other sidewalk of edge 0 comes last.
        const QList<NetObject *> lanes{s.in(0), s.in(1), s.out(0)};
        CustomObject *matrix = nullptr;
        {
            PedestrianMatrixDlg dialog(s.net.get(), nullptr);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Pedestrian matrix"));
            QCOMPARE(headers(dialog),
                     QStringList({"z", label(s.in(1)), "a"}));
            QCOMPARE(headers(dialog, true), headers(dialog));
            table(dialog)->setCellValue(0, 2, 40);
            table(dialog)->setCellValue(2, 1, 2.5);
            dialog.findChild<QLineEdit *>("name")->setText(QStringLiteral("Walkers"));
            dialog.accept();
            matrix = dialog.matrix();
            QVERIFY(matrix);
            matrix->setParent(s.net.get());
            s.net->addItem(matrix, 0);
        }
        QCOMPARE(matrix->objectName(), QStringLiteral("PedestrianMatrix"));
        QCOMPARE(matrix->property("matrix_name").toString(), QStringLiteral("Walkers"));
        QCOMPARE(matrix->findChild<CustomObject *>("LaneList")->extended(), ids(lanes));
        QCOMPARE(matrix->findChild<CustomObject *>("Content")->extended(),
                 QStringLiteral("0 0 40 0 0 0 0 2.5 0"));
        const QByteArray saved = document(*s.net);
        QVERIFY2(saved.contains(QStringLiteral("<LaneList id=\"%1\">%2</LaneList>")
                                    .arg(matrix->findChild<CustomObject *>("LaneList")->id())
                                    .arg(ids(lanes))
                                    .toUtf8()),
                 saved.constData());

        ViewedNet copy;
        QXmlStreamReader reader(saved);
        QVERIFY2(copy.net->load(reader, false), qPrintable(copy.net->errorString()));
        PedestrianMatrixDlg dialog(copy.net.get(),
                                   copy.net->findChild<CustomObject *>("PedestrianMatrix"));
        QCOMPARE(headers(dialog), QStringList({"z", label(s.in(1)), "a"}));
        QCOMPARE(cells(dialog), QStringList({"0", "0", "40", "0", "0", "0", "0", "2.5", "0"}));
        QVERIFY(answerer.seen.isEmpty());
    }

    // A stored list longer than a dialog builds: refused with a message
    // before any table is built; Ok keeps the stored matrix as it is.
    void oversizeList()
    {
        ModalAnswerer answerer;
        Walks s;
        const QString list =
            (QString::number(s.in(0)->id()) + QLatin1Char(' ')).repeated(20000).chopped(1);
        CustomObject *matrix = storedMatrix(*s.net, QStringLiteral("PedestrianMatrix"),
                                            QStringLiteral("LaneList"), list, QStringLiteral(""));
        {
            PedestrianMatrixDlg dialog(s.net.get(), matrix);
            QCOMPARE(texts(answerer),
                     QStringList(QStringLiteral("Error: The matrix has 20000 rows, more than the "
                                                "1000 a matrix dialog can show")));
            QCOMPARE(table(dialog)->rowCount(), 0);
            auto *box = dialog.findChild<QDialogButtonBox *>();
            QVERIFY(!box->button(QDialogButtonBox::Ok)->isEnabled());
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(matrix->findChild<CustomObject *>(QStringLiteral("LaneList"))->extended(), list);
    }

    void invalidLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("messages");
        const QString invalid = QStringLiteral("Error: Selected matrix contains invalid lanes");
        const QString size = QStringLiteral("Error: In selected matrix content has invalid size");
        QTest::newRow("empty list") << "" << "" << QStringList{invalid};
        QTest::newRow("an edge listed") << "edge" << "1" << QStringList{invalid};
        QTest::newRow("too few values") << "lanes" << "1 2" << QStringList{size};
    }

    void invalidLists()
    {
        QFETCH(QString, list);
        QFETCH(QString, content);
        QFETCH(QStringList, messages);
        ModalAnswerer answerer;
        Walks s;
        if (list == QLatin1String("edge"))
            list = QString::number(s.edges[0]->id());
        else if (list == QLatin1String("lanes"))
            list = ids({s.in(0), s.in(1), s.out(0)});
        CustomObject *matrix =
            storedMatrix(*s.net, QStringLiteral("PedestrianMatrix"), QStringLiteral("LaneList"),
                         list, content);
        PedestrianMatrixDlg dialog(s.net.get(), matrix);
        QCOMPARE(texts(answerer), messages);
        // The lanes come from the network when the list is not valid.
        QCOMPARE(table(dialog)->rowCount(), 3);
        for (const QString &cell : cells(dialog))
            QVERIFY(cell.isEmpty());
    }

    void anchoredSelection()
    {
        Walks s;
        PedestrianMatrixDlg dialog(s.net.get(), nullptr);
        connect(s.net->scene(), SIGNAL(selectionChanged()), &dialog,
                SLOT(sceneSelectionChanged()));
        ParametersTable *t = table(dialog);
        Lane *first = s.in(0);   // row and column 0
        Lane *second = s.out(0); // row and column 2
        auto item = [&](Lane *lane) { return s.net->object2item(lane); };

        // The first lane clicked is the origin row.
        click(*s.net, first);
        QCOMPARE(t->currentRow(), 0);
        QCOMPARE(t->currentColumn(), 0);
        QCOMPARE(headerColor(dialog, 0, true), QColor(Qt::green));
        // The next one is the destination column; the row stays, and stays
        // highlighted.
        click(*s.net, second);
        QCOMPARE(t->currentRow(), 0);
        QCOMPARE(t->currentColumn(), 2);
        QVERIFY(paints(item(first), Qt::green));
        QVERIFY(item(first)->isSelected());
        QVERIFY(paints(item(second), Qt::red));
        QCOMPARE(headerColor(dialog, 0, true), QColor(Qt::green));
        QCOMPARE(headerColor(dialog, 2, false), QColor(Qt::red));

        // Onto the diagonal: the lane keeps its (row) highlight.
        t->setCurrentCell(0, 2);
        t->setCurrentCell(2, 2);
        QVERIFY(paints(item(second), Qt::green));
        QVERIFY(item(second)->isSelected());
        QVERIFY(!paints(item(first), Qt::green));
        QVERIFY(!item(first)->isSelected());
        // And off it again: the row lane stays green, the new column is red.
        t->setCurrentCell(2, 0);
        QVERIFY(paints(item(second), Qt::green));
        QVERIFY(item(second)->isSelected());
        QVERIFY(paints(item(first), Qt::red));
        QCOMPARE(headerColor(dialog, 2, false),
                 t->verticalHeader()->palette().color(QPalette::Window));

        // Seen once more the selection settles; seen again unchanged, it
        // changes nothing.
        emit s.net->scene()->selectionChanged();
        const int row = t->currentRow();
        const int column = t->currentColumn();
        const bool green = paints(item(first), Qt::green);
        emit s.net->scene()->selectionChanged();
        QCOMPARE(t->currentRow(), row);
        QCOMPARE(t->currentColumn(), column);
        QCOMPARE(paints(item(first), Qt::green), green);

        // A selection without lanes clears the current cell.
        click(*s.net, s.junction);
        QCOMPARE(t->currentRow(), -1);

        dialog.reject();
        QVERIFY(!paints(item(first), Qt::red));
        QVERIFY(!item(second)->isSelected());
    }

    void showOnScreen()
    {
        Walks s;
        PedestrianMatrixDlg dialog(s.net.get(), nullptr);
        table(dialog)->setCurrentCell(1, 2);
        for (QAction *a : table(dialog)->verticalHeader()->actions())
            a->trigger();
        QCOMPARE(s.view.calls, QStringList({"fitInView"}));
        QCOMPARE(s.view.lastRect, s.net->object2item(s.in(1))->sceneBoundingRect());
        emit table(dialog)->horizontalHeader()->sectionDoubleClicked(2);
        QCOMPARE(s.view.lastRect, s.net->object2item(s.out(0))->sceneBoundingRect());
    }

    void emptyName()
    {
        ModalAnswerer answerer;
        Walks s;
        PedestrianMatrixDlg dialog(s.net.get(), nullptr);
        dialog.accept();
        QCOMPARE(texts(answerer), QStringList({"Warning: You must specify matrix name"}));
        QVERIFY(!dialog.matrix());
    }

    // A lane deleted while the dialog is open: highlighting, the scene
    // selection and Ok leave it alone; the list keeps its id.
    void laneDeletedWhileOpen()
    {
        Walks s;
        const QString list = ids({s.in(0), s.in(1), s.out(0)});
        PedestrianMatrixDlg dialog(s.net.get(), nullptr);
        connect(s.net->scene(), SIGNAL(selectionChanged()), &dialog,
                SLOT(sceneSelectionChanged()));
        ParametersTable *t = table(dialog);
        click(*s.net, s.in(1));
        click(*s.net, s.out(0));
        QCOMPARE(t->currentRow(), 1);
        delete s.in(1);
        s.net->forceUpdateGeometry();
        QCoreApplication::processEvents();
        t->setCurrentCell(1, 1);
        t->setCurrentCell(0, 1);
        t->setCurrentCell(2, 0);
        for (QAction *a : t->horizontalHeader()->actions())
            a->trigger();
        click(*s.net, s.in(0));
        dialog.findChild<QLineEdit *>("name")->setText(QStringLiteral("After"));
        dialog.accept();
        QCOMPARE(dialog.matrix()->findChild<CustomObject *>("LaneList")->extended(), list);
    }
};

KAV_TEST(TestLegacyPedestrianMatrix)
#include "tst_legacypedestrianmatrix.moc"
