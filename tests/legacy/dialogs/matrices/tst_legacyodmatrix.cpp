// The demand-matrix dialog: the stored tree, the edge list and its order,
// the stored content, the calculation from measurement data, the scene
// selection with its highlighting, and edges deleted while it is open.
#include "matrixfixture.h"
#include "testregistry.h"

#include "legacy/road/split.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidgetItem>
#include <QTimeEdit>
#include <QtTest>

using namespace MatrixTest;
using DialogTest::ModalAnswerer;

namespace {

// Each test builds a small network, opens the demand-matrix dialog on a new or a stored matrix,
// acts on the table, the header actions or the scene, and compares what is shown with what is
// stored. The header items carry their edge as an object under Qt::UserRole; the helpers read it
// from there, so values can be compared by edge and not just by position. A matrix made by the
// dialog has to be handed to the network before it can appear in a saved document, which
// acceptNew() does. Where a message box may come up, a ModalAnswerer is created ahead of the
// dialog, because some messages already appear during construction.
Edge *columnEdge(QDialog &dialog, int column)
{
    return qobject_cast<Edge *>(
        table(dialog)->horizontalHeaderItem(column)->data(Qt::UserRole).value<QObject *>());
}

// The values by the ids of their row and column edges: "from>to" -> value.
QMap<QString, QString> byEdge(QDialog &dialog)
{
    // The ids of the rows are read from the column headers too. That works because rows and
    // columns list the same edges in the same order.
    QMap<QString, QString> values;
    ParametersTable *t = table(dialog);
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            values.insert(QStringLiteral("%1>%2").arg(columnEdge(dialog, r)->id())
                              .arg(columnEdge(dialog, c)->id()),
                          t->cellValue(r, c).toString());
    return values;
}

void setName(QDialog &dialog, const QString &name)
{
    dialog.findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
}

QString childText(CustomObject *matrix, const char *name)
{
    auto *child = matrix->findChild<CustomObject *>(QLatin1String(name));
    return child ? child->extended() : QStringLiteral("<none>");
}

// Accepts a new matrix of the dialog and registers it with the network as
// the launcher does.
CustomObject *acceptNew(ODMatrixDlg &dialog, Kavrel &net, const QString &name)
{
    // The name comes first, because the dialog refuses to be accepted without one.
    setName(dialog, name);
    dialog.accept();
    CustomObject *matrix = dialog.matrix();
    // A null matrix means that accept() was refused and the dialog is still open; the callers that
    // expect a refusal check for this.
    if (!matrix)
        return nullptr;
    // The parent makes the network the owner and lets findChild() reach the matrix, while
    // addItem() registers it.
    matrix->setParent(&net);
    net.addItem(matrix, 0);
    return matrix;
}

// Finds an action by its exact text among those added to the widget itself. The result is null
// when there is none, so a test that triggers it relies on the action being there.
QAction *action(QWidget *owner, const QString &text)
{
    for (QAction *a : owner->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestLegacyOdMatrix : public QObject
{
    Q_OBJECT

private slots:
    void storedSavedAndReopened()
    {
        ModalAnswerer answerer;
        Star s({QStringLiteral("B"), QStringLiteral("A"), QString()});
        // An edge without a name is shown by its id, so this text is also the expected header.
        const QString unnamed = QString::number(s.edges[2]->id());
        CustomObject *matrix = nullptr;
        QMap<QString, QString> values;
        {
            ODMatrixDlg dialog(s.net.get(), nullptr);
            QCOMPARE(headers(dialog), QStringList({"A", "B", unnamed}));
            QCOMPARE(headers(dialog, true), QStringList({"A", "B", unnamed}));
            // The table is sorted by name while the star was built as B, A, unnamed: column 0 is
            // therefore edge 1. The cells set below use table positions, so (0, 1) is from A to B.
            QCOMPARE(columnEdge(dialog, 0), s.edges[1]);
            ParametersTable *t = table(dialog);
            t->setCellValue(0, 1, 12.5);
            t->setCellValue(1, 0, 3);
            t->setCellValue(1, 2, 0.1);
            // The values are remembered by edge id, which the saved document keeps, so the same
            // map can be compared with the reloaded network and again after the order has changed.
            t->setCellValue(2, 0, 7);
            // Stored empty cells read back as 0.
            values = byEdge(dialog);
            for (QString &value : values)
                if (value.isEmpty())
                    value = QStringLiteral("0");
            matrix = acceptNew(dialog, *s.net, QStringLiteral("Morning"));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QVERIFY(matrix);
        QCOMPARE(matrix->objectName(), QStringLiteral("ODMatrix"));
        QCOMPARE(matrix->property("matrix_name").toString(), QStringLiteral("Morning"));
        // The stored list follows the order of the table, A, B, unnamed, and not the order in
        // which the edges were built; the content is laid out row by row in that same order.
        const QString list = ids({s.edges[1], s.edges[0], s.edges[2]});
        QCOMPARE(childText(matrix, "EdgeList"), list);
        // Empty cells are stored as "0".
        const QString content = QStringLiteral("0 12.5 0 3 0 0.1 7 0 0");
        QCOMPARE(childText(matrix, "Content"), content);
        QVERIFY(answerer.seen.isEmpty());

        // The document holds the elements; a reload reopens every value in
        // its cell.
        const QByteArray saved = document(*s.net);
        // The ids are matched loosely, with an optional minus sign, because the network assigns
        // them; the list and the content have to match exactly.
        const QRegularExpression element(
            QStringLiteral("<ODMatrix id=\"-?[0-9]+\" matrix_name=\"Morning\">"
                           "<EdgeList id=\"-?[0-9]+\">%1</EdgeList>"
                           "<Content id=\"-?[0-9]+\">%2</Content></ODMatrix>")
                .arg(list, content));
        QVERIFY2(element.match(QString::fromUtf8(saved)).hasMatch(), saved.constData());

        // Loading into a second, empty network shows that the saved text alone is enough to bring
        // the matrix back.
        ViewedNet copy;
        QXmlStreamReader reader(saved);
        QVERIFY2(copy.net->load(reader, false), qPrintable(copy.net->errorString()));
        auto *reloaded = copy.net->findChild<CustomObject *>(QStringLiteral("ODMatrix"));
        QVERIFY(reloaded);
        {
            ODMatrixDlg dialog(copy.net.get(), reloaded);
            QCOMPARE(dialog.findChild<QLineEdit *>("name")->text(), QStringLiteral("Morning"));
            QCOMPARE(headers(dialog), QStringList({"A", "B", unnamed}));
            QCOMPARE(byEdge(dialog), values);
        }
        // After a rename each value follows its edge to its new place.
        copy.net->findObject(s.edges[2]->id())->setObjectName(QStringLiteral("0"));
        {
            ODMatrixDlg dialog(copy.net.get(), reloaded);
            QCOMPARE(headers(dialog), QStringList({"0", "A", "B"}));
            QCOMPARE(byEdge(dialog), values);
            // The order is now unnamed, A, B with the third edge called "0". Its old row "7 0 0"
            // becomes "0 7 0", row A goes from "0 12.5 0" to "0 0 12.5", and row B from "3 0 0.1"
            // to "0.1 3 0".
            QCOMPARE(cells(dialog),
                     QStringList({"0", "7", "0", "0", "0", "12.5", "0.1", "3", "0"}));
        }
        QVERIFY(answerer.seen.isEmpty());
    }

    void noDeadEnds()
    {
        ModalAnswerer answerer;
        ViewedNet s;
        // Neither node is marked as a dead end, so the edge between them gives the dialog nothing
        // to list and the table has no rows or columns.
        Node *a = addNode(*s.net, 0, 0);
        Node *b = addNode(*s.net, 100, 0);
        addEdge(*s.net, a, b, 1, 1);
        s.net->forceUpdateGeometry();
        CustomObject *matrix = nullptr;
        {
            ODMatrixDlg dialog(s.net.get(), nullptr);
            QCOMPARE(table(dialog)->rowCount(), 0);
            QCOMPARE(table(dialog)->columnCount(), 0);
            matrix = acceptNew(dialog, *s.net, QStringLiteral("Empty"));
        }
        QCOMPARE(childText(matrix, "EdgeList"), QString());
        QCOMPARE(childText(matrix, "Content"), QString());
        QVERIFY(answerer.seen.isEmpty());
        // The empty list names one edge that is not there.
        ODMatrixDlg dialog(s.net.get(), matrix);
        QCOMPARE(texts(answerer),
                 QStringList({"Error: Selected matrix contains invalid edges"}));
        QCOMPARE(table(dialog)->rowCount(), 0);
    }

    void pedestrianEdges()
    {
        Star s({QStringLiteral("P"), QStringLiteral("C")});
        // With its lanes open to pedestrians alone, P is no edge for the demand matrix and just C
        // is listed.
        for (Lane *lane : s.edges[0]->lanes())
            lane->split(0)->setAllowed(Split::vcPedestrian);
        s.net->forceUpdateGeometry();
        {
            ODMatrixDlg dialog(s.net.get(), nullptr);
            QCOMPARE(headers(dialog), QStringList({"C"}));
        }
        // The second forward lane does not carry the restriction set above, and it is enough to
        // bring P back into the list although the first lane is still for pedestrians.
        s.edges[0]->setforwardLanes(2);
        s.net->forceUpdateGeometry();
        ODMatrixDlg dialog(s.net.get(), nullptr);
        QCOMPARE(headers(dialog), QStringList({"C", "P"}));
    }

    void order()
    {
        // Named edges by name ("A" < "B" < "a"), then the unnamed ones in the
        // order of their dead ends.
        Star s({"B", "", "a", "A", ""});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        QCOMPARE(headers(dialog), QStringList({"A", "B", "a", QString::number(s.edges[1]->id()),
                                               QString::number(s.edges[4]->id())}));

        // A node's edges are taken from the last one: with the junction
        // first among the nodes its edges come in reverse.
        ViewedNet r;
        // The junction is added before its dead ends here, the reverse of what Star does. The
        // edges stay unnamed, so sorting by name cannot hide the order in which they were
        // collected.
        Node *junction = addNode(*r.net, 0, 0);
        QList<Edge *> edges;
        for (int i = 0; i < 3; ++i)
            edges << addEdge(*r.net, addNode(*r.net, 100, 50.0 * i, Node::DeadEnd), junction, 1, 1);
        r.net->forceUpdateGeometry();
        ODMatrixDlg reversed(r.net.get(), nullptr);
        QCOMPARE(headers(reversed), QStringList({QString::number(edges[2]->id()),
                                                 QString::number(edges[1]->id()),
                                                 QString::number(edges[0]->id())}));
    }

    void deletedStoredEdge()
    {
        ModalAnswerer answerer;
        Star s({"A", "B", "C"});
        CustomObject *matrix =
            storedMatrix(*s.net, QStringLiteral("ODMatrix"), QStringLiteral("EdgeList"),
                         ids({s.edges[0], s.edges[1], s.edges[2]}),
                         QStringLiteral("1 2 3 4 5 6 7 8 9"));
        // The matrix holds its edges as ids in a text, so the id of B stays in the stored list
        // after the edge is gone and the nine values still fit the three entries.
        delete s.edges[1];
        s.net->forceUpdateGeometry();
        ODMatrixDlg dialog(s.net.get(), matrix);
        QCOMPARE(texts(answerer),
                 QStringList({"Error: Selected matrix contains invalid edges"}));
        QCOMPARE(headers(dialog), QStringList({"A", "C"}));
        // The values were 1 2 3 / 4 5 6 / 7 8 9. Dropping the row and the column of B leaves 1 and
        // 3 from the first row and 7 and 9 from the last.
        QCOMPARE(cells(dialog), QStringList({"1", "3", "7", "9"}));
    }

    void equalNames()
    {
        ModalAnswerer answerer;
        Star s({"Same", "X", "Same"});
        CustomObject *matrix = nullptr;
        {
            ODMatrixDlg dialog(s.net.get(), nullptr);
            // Equal names keep the order of their dead ends, so the twins are edge 0 and then edge
            // 2, both ahead of X. Since their headers read the same, the edges themselves are
            // checked.
            QCOMPARE(headers(dialog), QStringList({"Same", "Same", "X"}));
            QCOMPARE(columnEdge(dialog, 0), s.edges[0]);
            QCOMPARE(columnEdge(dialog, 1), s.edges[2]);
            // Fills the cells with 1 to 9 row by row: i = 5 goes to row 1, column 2 and holds 6.
            // Distinct values would show a swap of the twins on reopening.
            for (int i = 0; i < 9; ++i)
                table(dialog)->setCellValue(i / 3, i % 3, i + 1);
            matrix = acceptNew(dialog, *s.net, QStringLiteral("Twins"));
        }
        QCOMPARE(childText(matrix, "EdgeList"), ids({s.edges[0], s.edges[2], s.edges[1]}));
        ODMatrixDlg dialog(s.net.get(), matrix);
        QVERIFY(answerer.seen.isEmpty());
        QCOMPARE(cells(dialog), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    }

    void contentSize_data()
    {
        QTest::addColumn<QString>("content");
        // Three edges need 3 * 3 = 9 values, so ten and eight are both wrong.
        QTest::newRow("one too many") << QStringLiteral("1 2 3 4 5 6 7 8 9 10");
        QTest::newRow("one too few") << QStringLiteral("1 2 3 4 5 6 7 8");
        // The values are split at single spaces, so the doubled one adds an empty entry and makes
        // ten out of nine numbers.
        QTest::newRow("doubled space") << QStringLiteral("1 2 3 4  5 6 7 8 9");
        QTest::newRow("no edge list") << QString();
    }

    void contentSize()
    {
        QFETCH(QString, content);
        ModalAnswerer answerer;
        Star s({"A", "B", "C"});
        // The row without content stands for a matrix without an EdgeList child: storedMatrix()
        // gets a null text for the list and leaves the child out.
        const bool withList = !content.isEmpty();
        CustomObject *matrix = storedMatrix(
            *s.net, QStringLiteral("ODMatrix"), QStringLiteral("EdgeList"),
            withList ? ids({s.edges[0], s.edges[1], s.edges[2]}) : QString(),
            withList ? content : QStringLiteral(""));
        ODMatrixDlg dialog(s.net.get(), matrix);
        QCOMPARE(texts(answerer),
                 QStringList({"Error: In selected matrix content has invalid size"}));
        QCOMPARE(headers(dialog), withList ? QStringList({"A", "B", "C"}) : QStringList());
        // A content of the wrong size is not filled in as far as it goes; the cells stay without a
        // value.
        for (const QString &cell : cells(dialog))
            QVERIFY(cell.isEmpty());
        // Construction ended there: no header actions, no day groups.
        QVERIFY(!action(table(dialog), QStringLiteral("Hide items without name")));
        QVERIFY(table(dialog)->horizontalHeader()->actions().isEmpty());
    }

    // Cells typed or pasted as text: a number is stored as one, anything
    // else keeps the dialog open with a warning that names the cell.
    void typedCells_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the cell's stored value; empty: refused
        QTest::newRow("number") << QStringLiteral("12.5") << QStringLiteral("12.5");
        QTest::newRow("spaces around") << QStringLiteral(" 5 ") << QStringLiteral("5");
        QTest::newRow("exponent") << QStringLiteral("1e3") << QStringLiteral("1000");
        // Values are stored with spaces between them, so this text kept as typed would read back
        // as two entries, 1 and 000, and spoil the size of the whole content.
        QTest::newRow("thousands space") << QStringLiteral("1 000") << QString();
        QTest::newRow("word") << QStringLiteral("abc") << QString();
        QTest::newRow("comma") << QStringLiteral("1,5") << QString();
        QTest::newRow("not a number") << QStringLiteral("nan") << QString();
        QTest::newRow("infinite") << QStringLiteral("inf") << QString();
        QTest::newRow("markup") << QStringLiteral("<img src=\"/nonexistent/x.png\">") << QString();
    }

    void typedCells()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ModalAnswerer answerer;
        Star s({"A", "B"});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        ParametersTable *t = table(dialog);
        // A plain item puts the raw string into the cell without going through setCellValue(), as
        // an editor or a paste would leave it.
        t->setItem(0, 1, new QTableWidgetItem(typed));
        CustomObject *matrix = acceptNew(dialog, *s.net, QStringLiteral("Typed"));
        if (stored.isEmpty()) {
            QVERIFY(!matrix);
            QCOMPARE(dialog.result(), 0);
            QCOMPARE(texts(answerer),
                     QStringList({QStringLiteral("Warning: The cell of row A and column B "
                                                 "holds \"%1\", which is not a number")
                                      .arg(typed)}));
            // The message quotes what was typed. As plain text the markup is shown literally; a
            // message box left to detect the format could render it as rich text.
            QCOMPARE(answerer.seen.first().format, Qt::PlainText);
            // The refused cell, row 0 and column 1, becomes the current one so that the user finds
            // it.
            QCOMPARE(t->currentRow(), 0);
            QCOMPARE(t->currentColumn(), 1);
            return;
        }
        QVERIFY(matrix);
        QVERIFY(answerer.seen.isEmpty());
        // Two edges give four values; row A, column B is the second of them, so "1e3" is stored as
        // "0 1000 0 0".
        QCOMPARE(childText(matrix, "Content"), QStringLiteral("0 %1 0 0").arg(stored));
        // The stored matrix reads back.
        ODMatrixDlg again(s.net.get(), matrix);
        QVERIFY(answerer.seen.isEmpty());
        QCOMPARE(cells(again), QStringList({"0", stored, "0", "0"}));
    }

    // A stored content that could not be read is replaced on Ok only when
    // the user agrees; otherwise the dialog stays open and the stored text
    // stays.
    void unreadContentReplacedOnlyWithConsent_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void unreadContentReplacedOnlyWithConsent()
    {
        QFETCH(bool, agree);
        ModalAnswerer answerer(agree ? QMessageBox::Yes : QMessageBox::No);
        Star s({"A", "B"});
        // The space inside "1 000" makes five entries where two edges need four, so the content
        // counts as unreadable.
        const QString content = QStringLiteral("1 000 2 3 4");
        CustomObject *matrix = storedMatrix(*s.net, QStringLiteral("ODMatrix"),
                                            QStringLiteral("EdgeList"),
                                            ids({s.edges[0], s.edges[1]}), content);
        ODMatrixDlg dialog(s.net.get(), matrix);
        table(dialog)->setCellValue(0, 1, 4.0);
        // No name has to be typed here, since storedMatrix() already gives the matrix one; the
        // only question on Ok is the one about the stored values.
        dialog.accept();
        // The first message comes from construction and the second from accept().
        QCOMPARE(texts(answerer).size(), 2);
        QCOMPARE(texts(answerer).first(),
                 QStringLiteral("Error: In selected matrix content has invalid size"));
        QCOMPARE(texts(answerer).last(),
                 QStringLiteral("Warning: The stored values of this matrix could not be read. "
                                "Replace them with the values shown?"));
        QCOMPARE(dialog.result(), agree ? int(QDialog::Accepted) : 0);
        // With consent the shown table is stored, where just the cell (0, 1) was filled, giving "0
        // 4 0 0". Without it the old text stays untouched, unreadable as it is.
        QCOMPARE(childText(matrix, "Content"), agree ? QStringLiteral("0 4 0 0") : content);
    }

    // A stored list longer than a dialog builds (a document of some tens of
    // KB naming one edge 27 000 times): refused with a message before any
    // table is built, and Ok keeps the stored matrix as it is.
    void oversizeList_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one above the bound") << 1001;
        QTest::newRow("27000 entries") << 27000;
    }

    void oversizeList()
    {
        QFETCH(int, count);
        ModalAnswerer answerer;
        Star s({"A", "B"});
        // The last space is cut off because it would count as one more entry and the number in the
        // message would then be off by one.
        const QString list =
            (QString::number(s.edges[0]->id()) + QLatin1Char(' ')).repeated(count).chopped(1);
        CustomObject *matrix = storedMatrix(*s.net, QStringLiteral("ODMatrix"),
                                            QStringLiteral("EdgeList"), list, QStringLiteral(""));
        {
            ODMatrixDlg dialog(s.net.get(), matrix);
            QCOMPARE(texts(answerer),
                     QStringList(QStringLiteral("Error: The matrix has %1 rows, more than the "
                                                "1000 a matrix dialog can show")
                                     .arg(count)));
            QCOMPARE(table(dialog)->rowCount(), 0);
            QCOMPARE(table(dialog)->columnCount(), 0);
            auto *box = dialog.findChild<QDialogButtonBox *>();
            QVERIFY(!box->button(QDialogButtonBox::Ok)->isEnabled());
            // Ok is disabled, so accept() is called directly: the dialog itself must leave the
            // stored matrix alone, whatever the state of the button.
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(childText(matrix, "EdgeList"), list);
        QCOMPARE(childText(matrix, "Content"), QString());
    }

    void calculation_data()
    {
        QTest::addColumn<QString>("time");
        // In minutes. The 35791395 of the last row is the smallest value whose seconds,
        // 2147483700, exceed the int maximum of 2147483647.
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("count");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("withEmptyInterval");
        QTest::addColumn<QStringList>("expected");
        // The results are values per hour from A to B. 120 counted in 60 minutes stays 120, and 60
        // counted in 30 minutes becomes 60 * 60 / 30 = 120.
        const QStringList flow{"0", "120", "0", "0"};
        const QStringList none{"0", "0", "0", "0"};
        QTest::newRow("end included") << "07:00" << 60 << 120 << QTime(8, 0) << false << flow;
        // The stored time may lack its leading zeros: "7:0" is read as 07:00.
        QTest::newRow("start included") << "7:0" << 60 << 120 << QTime(7, 0) << false << flow;
        QTest::newRow("after the end") << "07:00" << 60 << 120 << QTime(8, 1) << false << none;
        // The interval would end at 00:30 of the next day. It matches no time at all, not even
        // 23:45, which lies before midnight.
        QTest::newRow("past midnight") << "23:30" << 60 << 120 << QTime(23, 45) << false << none;
        QTest::newRow("per hour") << "07:00" << 30 << 60 << QTime(7, 10) << false << flow;
        // An interval of zero minutes has no hourly value, as its length would be the divisor, so
        // it is left out although the chosen time equals its start.
        QTest::newRow("no length") << "07:00" << 0 << 60 << QTime(7, 0) << false << none;
        // The empty interval holds a count of 1000 next to the real one; the result must stay at
        // 120.
        QTest::newRow("no length beside") << "07:00" << 60 << 120 << QTime(7, 0) << true << flow;
        // Minutes whose seconds do not fit an int hold no interval.
        QTest::newRow("seconds beyond an int")
            << "07:00" << 35791395 << 120 << QTime(8, 0) << false << none;
    }

    void calculation()
    {
        QFETCH(QString, time);
        QFETCH(int, duration);
        QFETCH(int, count);
        QFETCH(QTime, at);
        QFETCH(bool, withEmptyInterval);
        QFETCH(QStringList, expected);
        Star s({"A", "B"});
        // The tree that the calculation reads: a DayGroup holds Intensity intervals, these hold a
        // FromEdge for each entering edge, and its ToEdge children carry the count as text.
        auto *group = custom(s.junction, "DayGroup", {{"group_name", "Weekdays"}});
        auto addInterval = [&](const QString &t, int minutes, int n) {
            auto *interval = custom(group, "Intensity",
                                    {{"time", t}, {"duration", QString::number(minutes)},
                                     {"node", s.junction->id()}});
            auto *from = custom(interval, "FromEdge", {{"edge_id", s.edges[0]->id()}});
            custom(from, "ToEdge", {{"edge_id", s.edges[1]->id()}, {"#text", QString::number(n)}});
            // A count from an edge that is gone adds nothing.
            custom(custom(interval, "FromEdge", {{"edge_id", 99999}}), "ToEdge",
                   {{"edge_id", s.edges[0]->id()}, {"#text", "500"}});
        };
        addInterval(time, duration, count);
        if (withEmptyInterval)
            addInterval(QStringLiteral("07:00"), 0, 1000);
        // The group is registered once its whole tree is in place, and before the dialog is built,
        // because the list of day groups is checked right after construction.
        s.net->addItem(group, 0);

        ODMatrixDlg dialog(s.net.get(), nullptr);
        auto *groups = dialog.findChild<QComboBox *>(QStringLiteral("dayGroups"));
        QCOMPARE(groups->count(), 1);
        QCOMPARE(groups->currentText(), QStringLiteral("Weekdays"));
        // This value must not survive: the calculation replaces the whole table, so cell (1, 0) is
        // expected to read 0.
        table(dialog)->setCellValue(1, 0, 33);
        dialog.findChild<QTimeEdit *>(QStringLiteral("startTime"))->setTime(at);
        dialog.findChild<QPushButton *>(QStringLiteral("calculate"))->click();
        QCOMPARE(cells(dialog), expected);
    }

    void sceneSelection_data()
    {
        QTest::addColumn<bool>("outgoingFirst");
        // The lane leaving through edge 1 decides the column when it was picked first. With the
        // entering lane first, the expected column is 0.
        QTest::addColumn<int>("column");
        QTest::newRow("outgoing first") << true << 1;
        QTest::newRow("incoming first") << false << 0;
    }

    void sceneSelection()
    {
        QFETCH(bool, outgoingFirst);
        QFETCH(int, column);
        Star s({"A", "B"});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        QGraphicsScene *scene = s.net->scene();
        ParametersTable *t = table(dialog);
        // Row 1 stands for the lane entering from B and column 0 for the lane leaving to A. The
        // row is marked green and the column red, in the headers as well as on the lanes.
        t->setCurrentCell(1, 0);
        QCOMPARE(headerColor(dialog, 1, true), QColor(Qt::green));
        QCOMPARE(headerColor(dialog, 0, false), QColor(Qt::red));
        QVERIFY(paints(s.net->object2item(s.in(1)), Qt::green));
        QVERIFY(paints(s.net->object2item(s.out(0)), Qt::red));
        QVERIFY(s.net->object2item(s.in(1))->isSelected());

        // The user picks two lanes, one after the other, while the dialog
        // does not listen; then it sees the selection.
        {
            const QSignalBlocker blocker(scene);
            scene->clearSelection();
        }
        Lane *first = outgoingFirst ? s.out(1) : s.in(0);
        Lane *second = outgoingFirst ? s.in(0) : s.out(1);
        s.net->object2item(first)->setSelected(true);
        s.net->object2item(second)->setSelected(true);
        connect(scene, SIGNAL(selectionChanged()), &dialog, SLOT(sceneSelectionChanged()));
        // Both lanes were selected before the connection was made, so the signal is sent by hand
        // and the dialog sees the two together.
        emit scene->selectionChanged();
        QCOMPARE(t->currentRow(), 0);
        QCOMPARE(t->currentColumn(), column);
        QCOMPARE(headerColor(dialog, 0, true), QColor(Qt::green));
        QCOMPARE(headerColor(dialog, column, false), QColor(Qt::red));
        QVERIFY(paints(s.net->object2item(s.in(0)), Qt::green));
        // The lane of the former row has to lose its colour, or the marks would pile up with each
        // move of the current cell.
        QVERIFY(!paints(s.net->object2item(s.in(1)), Qt::green));

        // A selection without matrix lanes clears the current cell.
        click(*s.net, s.junction);
        // Row -1 is Qt's value for no current cell; with it the highlighting goes as well.
        QCOMPARE(t->currentRow(), -1);
        QVERIFY(!paints(s.net->object2item(s.in(0)), Qt::green));

        // A leaving lane alone takes the column; the row becomes 0.
        click(*s.net, s.out(1));
        QCOMPARE(t->currentRow(), 0);
        QCOMPARE(t->currentColumn(), 1);

        // Ok and Cancel give the items their colours back and deselect them.
        setName(dialog, QStringLiteral("M"));
        dialog.accept();
        // The edges are checked along with their lanes, so nothing that the dialog may have
        // selected stays selected.
        for (NetObject *obj : QList<NetObject *>{s.in(0), s.out(1), s.edges[0], s.edges[1]})
            QVERIFY(!s.net->object2item(obj)->isSelected());
        QVERIFY(!paints(s.net->object2item(s.in(0)), Qt::green));
        QVERIFY(!paints(s.net->object2item(s.out(1)), Qt::red));
    }

    void cancelResets()
    {
        Star s({"A", "B"});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        table(dialog)->setCurrentCell(0, 1);
        QVERIFY(paints(s.net->object2item(s.in(0)), Qt::green));
        dialog.reject();
        QVERIFY(!paints(s.net->object2item(s.in(0)), Qt::green));
        QVERIFY(!s.net->object2item(s.out(1))->isSelected());
        // Cancelling a new matrix creates no object, so there is nothing for a caller to register.
        QVERIFY(!dialog.matrix());
    }

    void showAndHide()
    {
        Star s({"A", ""});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        ParametersTable *t = table(dialog);
        // The current cell picks what "Show on screen" shows: on the horizontal header it is the
        // edge of the current column, here edge 1.
        t->setCurrentCell(0, 1);
        QAction *show = action(t->horizontalHeader(), QStringLiteral("Show on screen"));
        QVERIFY(show);
        show->trigger();
        QCOMPARE(s.view.calls, QStringList({"fitInView"}));
        QCOMPARE(s.view.lastRect, s.net->object2item(s.edges[1])->sceneBoundingRect());
        // A double click on a header section shows that section's edge, here row 0, whatever the
        // current cell is.
        emit t->verticalHeader()->sectionDoubleClicked(0);
        QCOMPARE(s.view.lastRect, s.net->object2item(s.edges[0])->sceneBoundingRect());
        QVERIFY(action(t->verticalHeader(), QStringLiteral("Show on screen")));

        QAction *hide = action(t, QStringLiteral("Hide items without name"));
        QVERIFY(hide && hide->isCheckable() && !hide->isChecked());
        hide->trigger();
        // Row and column of an edge go together, which keeps the visible table square.
        QVERIFY(t->isRowHidden(1) && t->isColumnHidden(1));
        QVERIFY(!t->isRowHidden(0) && !t->isColumnHidden(0));
        hide->trigger();
        QVERIFY(!t->isRowHidden(1) && !t->isColumnHidden(1));
    }

    void emptyName()
    {
        ModalAnswerer answerer;
        Star s({"A"});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        dialog.accept();
        QCOMPARE(texts(answerer), QStringList({"Warning: You must specify matrix name"}));
        QVERIFY(!dialog.matrix());
        QCOMPARE(dialog.result(), 0);
        // The refusal is not final: the same dialog can be accepted once it has a name.
        setName(dialog, QStringLiteral("Named"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.matrix());
    }

    void form()
    {
        Star s({"A"});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Demand matrix"));
        QCOMPARE(dialog.findChild<QTimeEdit *>("startTime")->time(), QTime(0, 0));
        QVERIFY(table(dialog));
        QCOMPARE(table(dialog)->objectName(), QStringLiteral("odTable"));
    }

    // Edges and lanes deleted in the scene while the dialog is open: cell
    // moves, the scene selection, the actions and Ok touch none of them; the
    // edge list keeps the ids it was built with.
    void edgeDeletedWhileOpen()
    {
        Star s({"A", "B", "C"});
        // The ids are taken now, because edge 1 may not be touched after it has been deleted.
        const QString list = ids({s.edges[0], s.edges[1], s.edges[2]});
        ODMatrixDlg dialog(s.net.get(), nullptr);
        connect(s.net->scene(), SIGNAL(selectionChanged()), &dialog,
                SLOT(sceneSelectionChanged()));
        ParametersTable *t = table(dialog);
        // The current cell lies on B in both directions, so the deletion hits lanes that are
        // highlighted at that moment.
        t->setCurrentCell(1, 1);
        t->setCellValue(0, 1, 5);
        delete s.edges[1];
        s.net->forceUpdateGeometry();
        QCoreApplication::processEvents();
        // These moves leave the deleted edge, then enter its row and at last its column, so the
        // dialog has to both reset and set colours where the lanes are gone.
        t->setCurrentCell(0, 2);
        t->setCurrentCell(1, 0);
        t->setCurrentCell(2, 1);
        action(t->horizontalHeader(), QStringLiteral("Show on screen"))->trigger();
        // The current column is that of the deleted edge, so there is nothing to show and the view
        // gets no call.
        QVERIFY(s.view.calls.isEmpty());
        action(t, QStringLiteral("Hide items without name"))->trigger();
        click(*s.net, s.in(0));
        QCOMPARE(t->currentRow(), 0);
        setName(dialog, QStringLiteral("After"));
        dialog.accept();
        QCOMPARE(childText(dialog.matrix(), "EdgeList"), list);
        // The table keeps its three rows and columns after the deletion, and the 5 from A to B
        // stays in its place as the second of nine values.
        QCOMPARE(childText(dialog.matrix(), "Content"), QStringLiteral("0 5 0 0 0 0 0 0 0"));
    }
};

KAV_TEST(TestLegacyOdMatrix)
#include "tst_legacyodmatrix.moc"
