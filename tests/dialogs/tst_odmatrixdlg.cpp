// The demand-matrix dialog: zones entering by clicks on the scene, the
// colours it gives them, an existing matrix, what Ok stores, the views it
// moves, its geometry, and zones or the matrix removed while it is open.
#include "testregistry.h"

#include "demandfixture.h"

#include "odmatrixdlga.h"
#include "parameterstable.h"
#include "tazg.h"

#include "control/odmatrix.h"
#include "geometry/geoutil.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QRadioButton>

using namespace DialogTest;
using Kavrela::OdMatrix;
using Kavrela::Taz;

namespace {

// The table and the other inner widgets are reached by object name, so renaming one in the dialog
// breaks these tests at run time, not at compile time.
Kavrelga::ParametersTable *table(ODMatrixDlga &dialog)
{
    return widget<Kavrelga::ParametersTable>(dialog, "odTable");
}

// True while the next clicked zone will be taken as an origin; false means that it will be taken
// as the destination of the current row.
bool originMode(ODMatrixDlga &dialog)
{
    return widget<QRadioButton>(dialog, "selectionModeOrigin")->isChecked();
}

Kavrelga::GenericGraphicsItem *itemOf(EditorFixture &f, Taz *zone)
{
    return f.net.object2item(zone);
}

// The colour expected on zones outside the edited matrix: the normal zone colour with its alpha
// lowered to 90 of 255. It is built from Tazg::tazColor, so a change of that colour needs no
// change here.
QColor faded()
{
    QColor c = Kavrelga::Tazg::tazColor;
    c.setAlpha(90);
    return c;
}

// Four zones of the sample; the first is renamed so that it sorts out
// unnamed titles.
QList<Taz *> zones(EditorFixture &f)
{
    QList<Taz *> found = f.net.findChildren<Taz *>();
    // Sorting by id gives each index a fixed meaning, whatever order findChildren returns; z[0] is
    // the zone with the lowest id.
    std::sort(found.begin(), found.end(), [](Taz *a, Taz *b) { return a->id() < b->id(); });
    return found;
}

} // namespace

// Each test loads its own sample network and stands in for the user by calling sceneItemClicked
// with a scene item. Clicks alternate between origin and destination, so the number of clicks made
// so far decides what the next one does.
class TestODMatrixDlg : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so the sandbox is fresh every time.
    // geometryReused counts on this: its first dialog has to open at the default size.
    void init() { m_sandbox.reset(new SettingsSandbox); }
    void cleanup() { m_sandbox.reset(); }

    void clicksBuildTable()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        const QList<Taz *> z = zones(f);
        Taz *a = z[0], *b = z[1];
        ODMatrixDlga dialog(f.edit, nullptr, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Demand matrix"));
        QVERIFY(originMode(dialog));
        Kavrelga::ParametersTable *t = table(dialog);

        // One click on a new zone adds both a row and a column, so the table stays square. It also
        // switches the dialog to destination mode.
        dialog.sceneItemClicked(itemOf(f, a));
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->columnCount(), 1);
        QCOMPARE(t->verticalHeaderItem(0)->text(), a->objectName());
        // The header item carries the zone pointer under Qt::UserRole, which identifies the zone
        // without relying on its title.
        QCOMPARE(t->horizontalHeaderItem(0)->data(Qt::UserRole).value<QObject *>(), a);
        QVERIFY(paintsWith(itemOf(f, a), Qt::green));
        QVERIFY(itemOf(f, a)->isSelected());
        QVERIFY(!originMode(dialog));

        // Taken as the destination: the current cell becomes (0, 1), row of a and column of b. The
        // origin keeps its green while the pair is shown, and the mode returns to origin.
        dialog.sceneItemClicked(itemOf(f, b));
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->currentRow(), 0);
        QCOMPARE(t->currentColumn(), 1);
        QVERIFY(paintsWith(itemOf(f, a), Qt::green));
        QVERIFY(paintsWith(itemOf(f, b), Qt::red));
        QVERIFY(originMode(dialog));

        // B as origin, then B as destination: its diagonal cell.
        dialog.sceneItemClicked(itemOf(f, b));
        dialog.sceneItemClicked(itemOf(f, b));
        // Both clicks hit a zone already in the table, so nothing is added and just the current
        // cell moves, to (1, 1).
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->currentRow(), 1);
        QCOMPARE(t->currentColumn(), 1);
        // Picking b as the new origin takes the green mark and the selection away from a.
        QVERIFY(!paintsWith(itemOf(f, a), Qt::green));
        QVERIFY(!itemOf(f, a)->isSelected());

        // Items that are no zones are passed over.
        dialog.sceneItemClicked(f.net.object2item(f.net.findObject(1)));
        dialog.sceneItemClicked(nullptr);
        QCOMPARE(t->rowCount(), 2);
    }

    // Zones named alike keep rows and columns of their own.
    void sameNameZones()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        const QList<Taz *> z = zones(f);
        // The names are made equal before the dialog exists, so a lookup by title would find row 0
        // for both zones and put the flow at (0, 0).
        z[1]->setObjectName(z[0]->objectName());
        ODMatrixDlga dialog(f.edit, nullptr, nullptr);
        dialog.sceneItemClicked(itemOf(f, z[0]));
        dialog.sceneItemClicked(itemOf(f, z[1]));
        Kavrelga::ParametersTable *t = table(dialog);
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->currentRow(), 0);
        QCOMPARE(t->currentColumn(), 1);
        QCOMPARE(t->horizontalHeaderItem(1)->data(Qt::UserRole).value<QObject *>(), z[1]);
        QVERIFY(paintsWith(itemOf(f, z[1]), Qt::red));
        t->setCellValue(0, 1, 50.0);
        widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("Twins"));
        dialog.done(QDialog::Accepted);
        // The test takes ownership of the new matrix, which has no parent to delete it.
        std::unique_ptr<OdMatrix> matrix(dialog.matrix());
        QVERIFY(matrix);
        QCOMPARE(matrix->intensity(z[0], z[1]), 50.0);
        // Just the filled cell is stored: a 2 by 2 table with one value gives one cell, not four.
        QCOMPARE(matrix->cells().size(), 1);
    }

    void existingMatrix()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        const QList<Taz *> z = zones(f);
        auto *matrix = addMatrix(f.net, QStringLiteral("Peak"), Kavrela::Lane::vcBus);
        matrix->setIntensity(z[0], z[1], 120);
        matrix->setIntensity(z[1], z[0], 80);
        {
            ODMatrixDlga dialog(f.edit, matrix, nullptr);
            QCOMPARE(widget<QLineEdit>(dialog, "name")->text(), QStringLiteral("Peak"));
            QCOMPARE(widget<QComboBox>(dialog, "vehType")->currentData().toInt(),
                     int(Kavrela::Lane::vcBus));
            Kavrelga::ParametersTable *t = table(dialog);
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(t->cellValue(0, 1).toDouble(), 120.0);
            QCOMPARE(t->cellValue(1, 0).toDouble(), 80.0);
            // A pair without a flow shows an empty cell, not a zero.
            QVERIFY(!t->cellValue(0, 0).isValid());
            QVERIFY(paintsWith(itemOf(f, z[2]), faded()));
            QVERIFY(paintsWith(itemOf(f, z[3]), faded()));
            QVERIFY(!paintsWith(itemOf(f, z[0]), faded()));

            // Remove the reverse flow, then Ok.
            t->setCurrentCell(1, 0);
            // The current cell and the selected range both name (1, 0), the flow of 80 from z[1]
            // to z[0].
            t->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 0), true);
            QAction *remove = nullptr;
            for (QAction *action : t->actions()) {
                if (action->text() == QStringLiteral("Remove"))
                    remove = action;
            }
            QVERIFY(remove);
            remove->trigger();
            // exec() blocks, so the click is queued first and runs once the dialog's own event
            // loop has started.
            QTimer::singleShot(0, &dialog, [&dialog] { okButton(dialog)->click(); });
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
            // Every colour is back.
            for (Taz *zone : z) {
                QVERIFY(!paintsWith(itemOf(f, zone), faded()));
                QVERIFY(!paintsWith(itemOf(f, zone), Qt::green));
                QVERIFY(!paintsWith(itemOf(f, zone), Qt::red));
            }
        }
        QCOMPARE(matrix->intensity(z[0], z[1]), 120.0);
        // intensity() gives 0 for a pair that has no cell, so the cell count below is what shows
        // that the flow was removed and not stored as zero.
        QCOMPARE(matrix->intensity(z[1], z[0]), 0.0);
        QCOMPARE(matrix->cells().size(), 1);
    }

    void cancelLeavesMatrix()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        const QList<Taz *> z = zones(f);
        auto *matrix = addMatrix(f.net, QStringLiteral("Peak"), Kavrela::Lane::vcBus);
        matrix->setIntensity(z[0], z[1], 120);
        ODMatrixDlga dialog(f.edit, matrix, nullptr);
        // Edits stay in the dialog until Ok, so neither this 5 nor the emptied name may reach the
        // matrix. The empty name must not hold up a cancel either.
        table(dialog)->setCellValue(0, 1, 5.0);
        widget<QLineEdit>(dialog, "name")->setText(QString());
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(matrix->objectName(), QStringLiteral("Peak"));
        QCOMPARE(matrix->intensity(z[0], z[1]), 120.0);
        QVERIFY(!paintsWith(itemOf(f, z[2]), faded()));
    }

    void newMatrixOnOk()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        const QList<Taz *> z = zones(f);
        z[1]->setObjectName(QString());
        ODMatrixDlga dialog(f.edit, nullptr, nullptr);
        dialog.sceneItemClicked(itemOf(f, z[0]));
        dialog.sceneItemClicked(itemOf(f, z[1]));
        // A zone without a name is titled with its id.
        QCOMPARE(table(dialog)->horizontalHeaderItem(1)->text(), QString::number(z[1]->id()));
        table(dialog)->setCellValue(0, 1, 300.0);
        // Text that is no number is left out of the result, which is why one cell is expected at
        // the end although two were filled.
        table(dialog)->setCellValue(1, 1, QStringLiteral("lots"));

        // Has to exist before done(), which raises the warning; it records the title and text of
        // what it answered.
        ModalAnswerer answerer;
        dialog.done(QDialog::Accepted);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Warning"));
        QCOMPARE(answerer.seen.first().text, QStringLiteral("You must specify matrix name"));
        QVERIFY(!dialog.matrix());
        // The marks are cleared even though the dialog stays.
        QVERIFY(!paintsWith(itemOf(f, z[0]), Qt::green));

        widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("New"));
        // The refused attempt left the table as it was, so adding the name is enough and the 300
        // is still there.
        dialog.done(QDialog::Accepted);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        std::unique_ptr<OdMatrix> matrix(dialog.matrix());
        QVERIFY(matrix);
        QVERIFY(!matrix->parent());
        QCOMPARE(matrix->objectName(), QStringLiteral("New"));
        QCOMPARE(int(matrix->vehiclesType()), 1);
        QCOMPARE(matrix->intensity(z[0], z[1]), 300.0);
        QCOMPARE(matrix->cells().size(), 1);
    }

    void showOnScreen_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("named, row title") << true << false;
        QTest::newRow("unnamed, column title") << false << true;
    }
    void showOnScreen()
    {
        QFETCH(bool, named);
        QFETCH(bool, horizontal);
        EditorFixture f;
        QVERIFY(f.loadSample());
        Taz *zone = zones(f)[2];
        // Cleared before the dialog is built, so the header is made with the id as its title.
        if (!named)
            zone->setObjectName(QString());
        ODMatrixDlga dialog(f.edit, nullptr, nullptr);
        dialog.sceneItemClicked(itemOf(f, zones(f)[0]));
        dialog.sceneItemClicked(itemOf(f, zone));
        Kavrelga::ParametersTable *t = table(dialog);
        // Row 0 belongs to the first zone and column 1 to the other, so the two headers have
        // different zones to show for the same current cell.
        t->setCurrentCell(0, 1);
        // Drops what was recorded while the table was being built, so that the comparison below
        // sees just the header's own call.
        f.view->calls.clear();
        QHeaderView *header = horizontal ? t->horizontalHeader() : t->verticalHeader();
        QCOMPARE(header->actions().size(), 1);
        QCOMPARE(header->actions().first()->text(), QStringLiteral("Show on screen"));
        // The entry shows the current column's (row's) zone.
        header->actions().first()->trigger();
        Taz *shown = horizontal ? zone : zones(f)[0];
        // A 100 by 100 square centred on the zone: a position of (200, 300) gives x from 150 to
        // 250 and y from 250 to 350. It is then converted to geographic coordinates, which is what
        // the view receives.
        QRectF square(shown->pos() - QPointF(50, 50), QSizeF(100, 100));
        square = f.net.geoUtil()->xyToGeo(square);
        QCOMPARE(f.view->calls, QStringList{QStringLiteral("fitInView")});
        QCOMPARE(f.view->lastRect, square);
        // A double click on a title shows that zone.
        f.view->calls.clear();
        // The section chosen is the one that is not current, so this fails if the double click
        // goes by the current cell instead of the title that was hit.
        emit header->sectionDoubleClicked(horizontal ? 0 : 1);
        Taz *other = horizontal ? zones(f)[0] : zone;
        QCOMPARE(f.view->lastRect,
                 f.net.geoUtil()->xyToGeo(QRectF(other->pos() - QPointF(50, 50), QSizeF(100, 100))));
        // No title there: nothing.
        f.view->calls.clear();
        // The table has two sections, so index 7 has no header item.
        emit header->sectionDoubleClicked(7);
        QVERIFY(f.view->calls.isEmpty());
    }

    void geometryReused()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        // The lambda destroys the first dialog before the next one is made. Its position is
        // replaced by (0, 0), as the size alone is compared.
        const QRect first = [&] {
            ODMatrixDlga dialog(f.edit, nullptr, nullptr);
            return QRect(QPoint(0, 0), dialog.size());
        }();
        QCOMPARE(first.size(), QSize(644, 460));
        const QRect placed(40, 50, 700, 500);
        {
            ODMatrixDlga dialog(f.edit, nullptr, nullptr);
            // The dialog is neither shown nor closed with a button, so its geometry has to be kept
            // when it is merely destroyed.
            dialog.setGeometry(placed);
        }
        ODMatrixDlga dialog(f.edit, nullptr, nullptr);
        QCOMPARE(dialog.geometry(), placed);
    }

    // A zone of the table, then the matrix itself, removed while the dialog
    // is open.
    void removalWhileOpen()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        const QList<Taz *> z = zones(f);
        auto *matrix = addMatrix(f.net, QStringLiteral("Peak"), Kavrela::Lane::vcBus);
        matrix->setIntensity(z[0], z[1], 120);
        // This flow does not involve z[1], so the matrix still has a cell after that zone is
        // deleted below and can be opened in the second dialog.
        matrix->setIntensity(z[2], z[3], 60);
        {
            ODMatrixDlga dialog(f.edit, nullptr, nullptr);
            dialog.sceneItemClicked(itemOf(f, z[0]));
            dialog.sceneItemClicked(itemOf(f, z[1]));
            dialog.sceneItemClicked(itemOf(f, z[2]));
            // The flow from z[2] to z[1]; it goes together with column 1 when z[1] is deleted.
            table(dialog)->setCellValue(2, 1, 40.0);
            delete z[1];
            flushDeletes();
            // Three rows and columns become two, and z[2] moves from index 2 to index 1.
            QCOMPARE(table(dialog)->rowCount(), 2);
            QCOMPARE(table(dialog)->columnCount(), 2);
            QCOMPARE(table(dialog)->horizontalHeaderItem(1)->data(Qt::UserRole).value<QObject *>(),
                     z[2]);
            // The third click left z[2] as the origin, so this one is its destination and the
            // table must still accept it after the removal.
            dialog.sceneItemClicked(itemOf(f, z[3]));
            widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("N"));
            dialog.done(QDialog::Accepted);
            std::unique_ptr<OdMatrix> made(dialog.matrix());
            QVERIFY(made);
            // z[1] no longer points to a live object; its address may be compared, but not
            // followed.
            QCOMPARE(made->tazList().contains(z[1]), false);
        }
        ODMatrixDlga dialog(f.edit, matrix, nullptr);
        // Becomes null by itself when the matrix is destroyed, which keeps the lambda below from
        // deleting it twice.
        QPointer<OdMatrix> guard(matrix);
        QTimer::singleShot(0, &dialog, [&] {
            delete z[0];
            delete z[2];
            flushDeletes();
            // The matrix lost every cell and is gone; if not, take it away.
            if (guard)
                delete guard.data();
        });
        // Nothing here calls reject(): losing the matrix is what ends the dialog.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.matrix());
        // A name is given so that a missing one cannot be the reason why Ok has no effect. With
        // its matrix gone, the dialog must stay rejected and not turn to creating a new one.
        widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("X"));
        dialog.done(QDialog::Accepted);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included here,
// after the class.
KAV_TEST(TestODMatrixDlg)
#include "tst_odmatrixdlg.moc"
