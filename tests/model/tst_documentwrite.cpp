// Writing network documents: the whole network, partial documents, the
// changed flag and the file handling.
#include "testregistry.h"

#include "documenttest.h"
#include "filesizelimit.h"

#include "control/granule.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "road/edge.h"
#include "road/lane.h"
#include "geometry/geoutil.h"
#include "model/polygonobject.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtNumeric>
#include <QtTest>

#include <sys/stat.h>

using namespace Kavrela;
using KavTest::fileBytes;
using KavTest::loadText;
using KavTest::networkDocument;
using KavTest::RecordingNetwork;

namespace {

// Ids the network handed out; everything else of a document read and written
// again stays as it was.
QByteArray withoutHandedOutIds(QByteArray document)
{
    // The blank in front makes the pattern match a whole attribute name, and the optional group
    // puts the prefix back: id="-12" becomes id="*" and new_item_id="-5" becomes new_item_id="*".
    // Positive ids lack the minus sign and stay as they are.
    static const QRegularExpression ids(QStringLiteral(" (new_item_)?id=\"-\\d+\""));
    return QString::fromUtf8(document).replace(ids, QStringLiteral(" \\1id=\"*\"")).toUtf8();
}

// Element names of the children of the root, in order.
QStringList topLevelElements(const QByteArray &document)
{
    QStringList names;
    QXmlStreamReader reader(document);
    // Number of elements open at the reader's position: 0 before the root, 1 directly inside it. A
    // parse error also makes atEnd() true, so a broken document gives the names read up to that
    // point.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Tested before the depth goes up, so the root itself (depth 0) and nested elements
            // (depth 2 and more) are left out.
            if (depth == 1)
                names.append(reader.name().toString());
            ++depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return names;
}

QByteArray firstLines(const QByteArray &document, int count)
{
    // With a count of 2 this yields the XML declaration and the root's start tag, without the
    // newline after it. A document with fewer lines comes back whole.
    return document.split('\n').mid(0, count).join('\n');
}

QStringList directoryEntries(const QString &path)
{
    // Hidden files are listed too, so a temporary file left beside the target shows up whatever
    // its name. Subdirectories are not listed.
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A network with, in this child order: custom C1, point 1, polygon 2,
// custom C2, point 3, polygon 4.
void fillMixed(Network &net)
{
    // C1 and C2 carry no id, so the network hands out -1 and -2; the tests find them by these
    // numbers, and the next object added without an id gets -3. Polygon 4 has no shape on purpose
    // of the bound tests. A failing check here leaves this helper but not the calling test, which
    // is still reported as failed.
    QVERIFY(loadText(net,
                     networkDocument("<C1/><PointObject id=\"1\" pos=\"20,30\"/>"
                                     "<PolygonObject id=\"2\" shape=\"0,0 10,0 10,5\"/>"
                                     "<C2/><PointObject id=\"3\" pos=\"3,4\"/>"
                                     "<PolygonObject id=\"4\"/>"),
                     true));
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table from which the
// slot of the same name fetches one row per run. The class has no fields: every test builds its
// own network, so the tests do not depend on their order.
class TestDocumentWriting : public QObject
{
    Q_OBJECT
private slots:
    // Polygons, points, custom objects with nested elements and text, and
    // foreign attributes survive reading and writing byte for byte.
    void fixtureRoundTrip()
    {
        QTemporaryDir dir;
        Network net;
        QVERIFY2(net.load(KavTest::fixturePath("network-full.xml")), qPrintable(net.errorString()));
        const QString first = dir.filePath("first.xml");
        QVERIFY(KavTest::saveFile(net, first));
        const QByteArray saved = fileBytes(first);
        // The expected bytes are a stored file, so any change of the written format, even in
        // attribute order or number formatting, has to be made in that fixture as well.
        QCOMPARE(saved, fileBytes(KavTest::fixturePath("network-full.saved.xml")));

        // A second, fresh network reads the saved file, so nothing kept in memory by the first one
        // can hide a value that was lost in writing.
        Network again;
        QVERIFY(again.load(first));
        const QString second = dir.filePath("second.xml");
        QVERIFY(KavTest::saveFile(again, second));
        // The weaker comparison comes first: if it fails, content was changed; if just the strict
        // one below fails, the difference lies in the handed out negative ids.
        QCOMPARE(withoutHandedOutIds(fileBytes(second)), withoutHandedOutIds(saved));
        // Custom objects keep their ids: the document saves the same again.
        QCOMPARE(fileBytes(second), saved);
    }

    void wholeDocumentOrder()
    {
        Network net;
        fillMixed(net);
        // Neither this bare child nor the TObj added next may give an element. The expected list
        // below names just the six objects from fillMixed.
        new QObject(&net);
        net.addItem(new KavTest::TObj(nullptr, "plain"), 0);
        const QByteArray document = KavTest::saveWhole(net);
        // The children stand as C1, 1, 2, C2, 3, 4, but the document groups them by class:
        // polygons, then points, then custom objects.
        QCOMPARE(topLevelElements(document),
                 (QStringList{"PolygonObject", "PolygonObject", "PointObject", "PointObject", "C1",
                              "C2"}));
        // The name list cannot tell two polygons apart, so the positions of the ids show that the
        // child order is kept within a class.
        QVERIFY(document.indexOf("id=\"2\"") < document.indexOf("id=\"4\""));
        QVERIFY(document.indexOf("id=\"1\"") < document.indexOf("id=\"3\""));
    }

    void rootAttributes()
    {
        Network net;
        net.setObjectName("Net");
        net.setProperty("author", "A & B");
        // An empty property value gives no attribute: blank is missing from the expected roots
        // below, while the number 3 is written as text and the ampersand is escaped.
        net.setProperty("blank", "");
        net.setProperty("count", 3);
        // The network has no objects, so the root closes itself and the second line holds it
        // completely. The comparison fixes the order of the attributes too.
        QCOMPARE(firstLines(KavTest::saveWhole(net, false, true), 2),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Network version=\"0.11\" name=\"Net\" new_item_id=\"-1\" "
                            "full_data=\"true\" author=\"A &amp; B\" count=\"3\"/>"));
        // A partial document writes proj_str even when it is empty, adds the bound, and leaves out
        // the network's own properties author and count.
        QCOMPARE(firstLines(KavTest::savePartial(net, {}, true), 2),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Network version=\"0.11\" proj_str=\"\" name=\"Net\" "
                            "full_data=\"true\" new_item_id=\"-1\" "
                            "bound=\"0.00000000,0.00000000 0.00000000,0.00000000\"/>"));
        net.setObjectName(QString());
        net.setProjectionBasePoint(37.6, 55.7);
        // The projection text is taken from the network instead of being spelled out, so the test
        // checks where it is written and not how it is built.
        const QByteArray projection(net.geoUtil()->projectionStr());
        // With the name cleared and full data off, both attributes vanish instead of being written
        // empty, and proj_str now appears in the whole document as well.
        QCOMPARE(
            firstLines(KavTest::saveWhole(net), 2),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\" proj_str=\"" +
                projection + "\" new_item_id=\"-1\" author=\"A &amp; B\" count=\"3\"/>");
    }

    void partialBound_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("bound");
        // A point counts as a square reaching 0.5 to each side: point 3 at 3,4 spans 2.5 to 3.5
        // and 3.5 to 4.5.
        QTest::newRow("point") << QList<int>{3} << "2.50000000,3.50000000 3.50000000,4.50000000";
        QTest::newRow("polygon") << QList<int>{2} << "0.00000000,0.00000000 10.00000000,5.00000000";
        // Polygon 2 spans 0,0 to 10,5 and point 1 at 20,30 reaches to 20.5,30.5, so the union runs
        // from 0,0 to 20.5,30.5.
        QTest::newRow("union") << QList<int>{2, 1}
                               << "0.00000000,0.00000000 20.50000000,30.50000000";
        // Polygon 4 has no shape and -1 is the custom object C1. Without any geometry the bound is
        // the zero rectangle, the same as for an empty list.
        QTest::newRow("no geometry")
            << QList<int>{4, -1} << "0.00000000,0.00000000 0.00000000,0.00000000";
        QTest::newRow("nothing") << QList<int>{} << "0.00000000,0.00000000 0.00000000,0.00000000";
    }
    void partialBound()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QString, bound);
        Network net;
        fillMixed(net);
        QList<NetObject *> objects;
        for (int id : ids)
            objects.append(net.findObject(id));
        const QByteArray document = KavTest::savePartial(net, objects);
        QVERIFY(document.contains(" bound=\"" + bound.toUtf8() + "\""));
        // One element per listed object, so those without geometry are written even though they
        // add nothing to the bound.
        QCOMPARE(topLevelElements(document).size(), ids.size());

        // A plain load keeps the bound for the paste; the objects come along.
        Network pasted;
        QVERIFY(loadText(pasted, document));
        // The root attribute arrives as a dynamic property of the loading network, in the very
        // text that was written.
        QCOMPARE(pasted.property("bound").toString(), bound);
        QCOMPARE(pasted.children().size(), ids.size());
    }

    void partialOrder()
    {
        Network net;
        fillMixed(net);
        auto *dependent = new KavTest::TObj(nullptr, "lane-like");
        net.addItem(dependent, 0);
        // The list order differs from the written order on purpose of the check: point 3 is listed
        // first but written last, after polygon 2, and C2 stays ahead of C1 because it is listed
        // earlier.
        const QByteArray document =
            KavTest::savePartial(net, {net.findObject(3), dependent, net.findObject(-2),
                                       net.findObject(2), net.findObject(-1)});
        // Custom objects in the first pass, in list order; objects of classes
        // without a row not at all.
        QCOMPARE(topLevelElements(document),
                 (QStringList{"C2", "C1", "PolygonObject", "PointObject"}));
    }

    void changedFlag()
    {
        QStringList log;
        RecordingNetwork net(&log);
        fillMixed(net);
        net.setChanged(true);
        // Loading and setChanged may have left entries, so the log is emptied to hold just what
        // the saves cause.
        log.clear();
        // A partial save, and a whole save whose flag argument is false, must leave the network
        // marked as changed.
        QVERIFY(!KavTest::savePartial(net, {net.findObject(1)}).isEmpty());
        QVERIFY(!KavTest::saveWhole(net, false).isEmpty());
        QVERIFY(net.isChanged());

        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        bool completeWhenReset = false;
        // The slot runs directly while the signal is being emitted, so it sees the buffer as it is
        // at that moment. The flag may be reset only after the closing tag and its newline are
        // out; otherwise a listener would take an unfinished document for a saved one.
        connect(&net, &Network::changed, this,
                [&](bool) { completeWhenReset = data.endsWith("</Network>\n"); });
        QVERIFY(net.save(writer, true, false));
        QVERIFY(completeWhenReset);
        // Exactly one entry: the two saves above sent no signal, and the last one sent a single
        // reset.
        QCOMPARE(log, QStringList{"changed(false)"});
    }

    void failingObjectStopsTheWriter()
    {
        RecordingNetwork net;
        fillMixed(net);
        // This object gets the id -3, after C1 and C2, and is addressed by it in the partial save
        // below.
        net.addItem(new KavTest::TFailing(nullptr), 0);
        net.setChanged(true);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        QVERIFY(!net.save(writer, true, false));
        QCOMPARE(net.errorString(), QStringLiteral("Failing: cannot be written"));
        // The closing tag is held back after a failure, so the output cannot be mistaken for a
        // complete document.
        QVERIFY(!data.contains("</Network>"));
        QVERIFY(net.isChanged());
        // The partial form has to stop at the failing object too and give the same message,
        // although point 1 in the same list can be written.
        QVERIFY(
            !net.save(writer, QList<NetObject *>{net.findObject(1), net.findObject(-3)}, false));
        QCOMPARE(net.errorString(), QStringLiteral("Failing: cannot be written"));
    }

    void missingDirectory()
    {
        Network net;
        fillMixed(net);
        const QString path = QStringLiteral("/nonexistent-dir/network.xml");
        // Opening the same path directly supplies the system's reason for the failure, so the
        // expected message does not depend on the wording of one platform.
        QSaveFile probe(path);
        QVERIFY(!probe.open(QIODevice::WriteOnly));
        QVERIFY(!net.save(path, true, false));
        QCOMPARE(net.errorString(), "Error saving file " + path + ": " + probe.errorString());
        QVERIFY(!net.save(path, QList<NetObject *>{net.findObject(1)}, false));
        QCOMPARE(net.errorString(), "Error saving file " + path + ": " + probe.errorString());
        QTemporaryDir dir;
        QVERIFY(KavTest::saveFile(net, dir.filePath("ok.xml")));
        // A successful save empties the text of the earlier failure, so callers do not read a
        // stale error.
        QCOMPARE(net.errorString(), QString());
    }

    // A save that cannot complete keeps the previous file byte for byte.
    void failedSaveKeepsExistingFile_data()
    {
        // Two causes of failure, a directory that takes no new file and an object that cannot be
        // written, are each tried with the whole and the partial form.
        QTest::addColumn<bool>("unwritableDirectory");
        QTest::addColumn<bool>("partial");
        QTest::newRow("unwritable directory") << true << false;
        QTest::newRow("unwritable directory, partial") << true << true;
        QTest::newRow("object fails") << false << false;
        QTest::newRow("object fails, partial") << false << true;
    }
    void failedSaveKeepsExistingFile()
    {
        QFETCH(bool, unwritableDirectory);
        QFETCH(bool, partial);
        QTemporaryDir dir;
        const QString path = dir.filePath("network.xml");
        const QByteArray previous = fileBytes(KavTest::fixturePath("network-full.saved.xml"));
        {
            // The inner block closes the file before the save starts. Until then the bytes could
            // still sit in the buffer of the QFile and the target would not hold its old content.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(previous);
        }
        RecordingNetwork net;
        fillMixed(net);
        // The failing object is added just for the rows that need it; with a read-only directory
        // all objects can be written, so the directory is the sole cause.
        if (!unwritableDirectory)
            net.addItem(new KavTest::TFailing(nullptr), 0);
        net.setChanged(true);

        // Starts as true, so the check below cannot pass unless a save really reported failure.
        bool saved = true;
        {
            // The guard stays empty for the rows with a failing object. It is destroyed at the end
            // of this block, before the directory is read again and before QTemporaryDir removes
            // it.
            QScopedPointer<KavTest::ReadOnlyDirectory> readOnly;
            if (unwritableDirectory) {
                readOnly.reset(new KavTest::ReadOnlyDirectory(dir.path()));
                // Some accounts can write in spite of the directory's permissions. The save would
                // then succeed, so the row is skipped.
                if (readOnly->writable())
                    QSKIP("no way to make a directory unwritable here");
            }
            saved = partial ? net.save(path, net.findChildren<NetObject *>(), false)
                            : net.save(path, true, false);
        }
        QVERIFY(!saved);
        QCOMPARE(fileBytes(path), previous);
        // Just the old file is left: a temporary file started for the failed save must be gone.
        QCOMPARE(directoryEntries(dir.path()), QStringList{"network.xml"});
        QVERIFY(net.isChanged());
        if (unwritableDirectory)
            QVERIFY(net.errorString().startsWith("Error saving file " + path + ": "));
        else
            QCOMPARE(net.errorString(), QStringLiteral("Failing: cannot be written"));
    }

    // The disk fills up while the document is written (the last block
    // waits in the file's buffer until the end): the save fails with the
    // file's reason, and the previous file stays byte for byte.
    void fullDiskKeepsExistingFile_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("whole network") << "whole";
        QTest::newRow("partial document") << "partial";
        QTest::newRow("granule file") << "granules";
    }
    void fullDiskKeepsExistingFile()
    {
        QFETCH(QString, form);
        RecordingNetwork net;
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        net.setChanged(true);
        const QList<Granule *> granules = net.findChildren<Granule *>();
        // With no granules the third form would have nothing to write, and its row would not test
        // a document running out of space.
        QVERIFY(!granules.isEmpty());
        // One function for all three forms, used first without a limit to measure the document and
        // then again under the limit.
        const auto save = [&](const QString &path) {
            if (form == QLatin1String("whole"))
                return net.save(path, true, false);
            if (form == QLatin1String("partial"))
                return net.save(path, net.findChildren<NetObject *>(), false);
            return net.saveGranules(path, granules, false);
        };

        QTemporaryDir dir;
        const QString complete = dir.filePath("complete.xml");
        QVERIFY(save(complete));
        const qint64 size = fileBytes(complete).size();
        // The limit is half of this size, so it is above 1024 bytes: a document of 10000 bytes is
        // cut off at 5000, in the middle of writing.
        QVERIFY(size > 2048);
        // Removed so that the directory listing at the end shows nothing but the target.
        QFile::remove(complete);

        const QString path = dir.filePath("network.xml");
        const QByteArray previous = fileBytes(KavTest::fixturePath("network-full.saved.xml"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(previous);
        }
        // The old target is written and closed before this call, so the limit meets just the new
        // save.
        const KavTest::LimitedRun run = KavTest::underFileSizeLimit(size / 2, [&](QString *error) {
            const bool saved = save(path);
            *error = net.errorString();
            return saved;
        });
        // Checked before the result, which means nothing if the limited run did not come to its
        // end.
        QVERIFY(run.finished);
        QVERIFY(!run.result);
        QVERIFY2(run.error.startsWith("Error saving file " + path + ": "), qPrintable(run.error));
        // The prefix alone is not enough: some reason must follow it. Its wording is left open.
        QVERIFY2(run.error.size() > QString("Error saving file " + path + ": ").size(),
                 qPrintable(run.error));
        QCOMPARE(fileBytes(path), previous);
        QCOMPARE(directoryEntries(dir.path()), QStringList{"network.xml"});
    }

    // A target that exists and is no regular file is written, never
    // replaced by a new file: a save to /dev/null succeeds, one to /dev/full
    // reports the full disk, and both stay devices.
    void deviceTargetsStayDevices()
    {
        // stat() succeeds for a regular file as well, so the mode is tested too; a device replaced
        // by a file would fail here.
        const auto isDevice = [](const char *path) {
            struct stat info;
            return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
        };
        if (!isDevice("/dev/null") || !isDevice("/dev/full"))
            QSKIP("no /dev/null and /dev/full here");
        RecordingNetwork net;
        fillMixed(net);
        QVERIFY2(net.save(QStringLiteral("/dev/null"), false, false), qPrintable(net.errorString()));
        QVERIFY(!net.save(QStringLiteral("/dev/full"), net.findChildren<NetObject *>(), false));
        QCOMPARE(net.errorString(), QStringLiteral("Error saving file /dev/full: No space left on device"));
        // Asked again after both saves, because a save that renames a new file over its target
        // would have turned the device into a regular file.
        QVERIFY(isDevice("/dev/null"));
        QVERIFY(isDevice("/dev/full"));
    }

    void successfulSaveReplacesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("network.xml");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Much longer than the new document, so a save that overwrote the file in place
            // without cutting it would leave a tail of x behind.
            file.write(QByteArray(100000, 'x'));
        }
        QStringList log;
        RecordingNetwork net(&log);
        fillMixed(net);
        net.setChanged(true);
        log.clear();
        QVERIFY(KavTest::saveFile(net, path, true));
        QCOMPARE(log, QStringList{"changed(false)"});
        QCOMPARE(fileBytes(path), KavTest::saveWhole(net));
        QCOMPARE(directoryEntries(dir.path()), QStringList{"network.xml"});
    }

    // The file holds exactly what the writer writes, also when the document
    // is many times the size of the blocks the file is written in, or one
    // value alone is larger than a block.
    void largeDocumentWrittenWhole_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("longValue");
        QTest::newRow("many points") << 30000 << 0;
        // The character takes two bytes in UTF-8, so 700000 of them make 1400000 bytes in a single
        // attribute value.
        QTest::newRow("one long value") << 10 << 700000;
        QTest::newRow("long value among points") << 12000 << 300000;
    }
    void largeDocumentWrittenWhole()
    {
        QFETCH(int, points);
        QFETCH(int, longValue);
        QString body;
        // The sharp s takes two bytes and the euro sign three, so characters can fall across the
        // end of a block. For i = 978 the position is 244.50,-1.
        for (int i = 1; i <= points; ++i)
            body += QStringLiteral("<PointObject id=\"%1\" name=\"Stra\u00dfe \u20ac%1\" pos=\"%2,-%3\"/>")
                        .arg(i)
                        .arg(i * 0.25, 0, 'f', 2)
                        .arg(i % 977);
        if (longValue > 0)
            body += QStringLiteral("<C1 note=\"%1\"/>").arg(QString(longValue, QChar(0x00e4)));
        Network net;
        QVERIFY(loadText(net, networkDocument(body.toUtf8()), true));
        QTemporaryDir dir;
        const QString path = dir.filePath("network.xml");
        QVERIFY(KavTest::saveFile(net, path));
        const QByteArray expected = KavTest::saveWhole(net);
        // Makes sure that the rows stay above 524288 bytes; a smaller document would no longer
        // test writing in several blocks.
        QVERIFY(expected.size() > 2 * 256 * 1024);
        // The sizes come first because two numbers show a lost or repeated block at once; the
        // content check after it just says yes or no.
        QCOMPARE(fileBytes(path).size(), expected.size());
        QVERIFY(fileBytes(path) == expected);
    }

    // Objects that go while the network writes itself into a file are no
    // removals of the network.
    void fileSavePausesRemovalRecords()
    {
        QTemporaryDir dir;
        RecordingNetwork net;
        // The objects get the ids -1, -2 and -3 in the order they are added. The last argument,
        // node, is the key under which a removal is recorded.
        auto *victim = new KavTest::TObj(nullptr, "victim", "node");
        auto *other = new KavTest::TObj(nullptr, "other", "node");
        net.addItem(victim, 0);
        net.addItem(other, 0);
        auto *deleting = new KavTest::TDeleting(nullptr);
        deleting->victim = victim;
        net.addItem(deleting, 0);
        QVERIFY(KavTest::saveFile(net, dir.filePath("network.xml")));
        // Shows that the victim really went during the save; without this the empty record below
        // would prove nothing.
        QVERIFY(!deleting->victim);
        QVERIFY(net.priv()->removedIds.isEmpty());
        // Deleting outside a save is recorded again, so the pause ends with the save. The list
        // holds -2 alone, which also shows that the victim's -1 was not added afterwards.
        delete other;
        QCOMPARE(net.priv()->removedIds.value("node"), QList<int>{-2});
    }

    // The writers refuse, at the object, what the reader would refuse: a
    // number that is not finite or lies beyond the bound, and an attribute
    // already written in the element. The save fails with a message naming
    // the object and the attribute, and the file keeps what it held.
    void refusedValues_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<bool>("partialToo");
        QTest::addColumn<QString>("message");
        QTest::newRow("zone link not finite")
            << "zone" << false << true
            << "Traffic assignment zone North, element Edge: attribute 'link_dist' cannot be "
               "written, it holds inf, which is no finite number";
        QTest::newRow("group length not finite")
            << "group length" << false << true
            << "Signal group K1: attribute 'mid_vehicle_length' cannot be written, it holds "
               "nan, which is no finite number";
        QTest::newRow("group deceleration beyond the bound")
            << "group deceleration" << false << true
            << "Signal group K1: attribute 'max_deceleration' cannot be written, it holds "
               "2e+15, which lies beyond the largest number a document holds (1e+15)";
        // Each of the two lanes is 6e14 wide and within the bound; their sum, 1.2e15, is what goes
        // beyond it.
        QTest::newRow("edge width beyond the bound, full data")
            << "wide lanes" << true << true
            << "Edge 3: attribute 'width' cannot be written, it holds 1.2e+15, which lies "
               "beyond the largest number a document holds (1e+15)";
        QTest::newRow("edge attribute twice")
            << "edge property" << false << true
            << "Edge 3: attribute 'from' cannot be written twice in one element";
        QTest::newRow("lane attribute twice")
            << "lane property" << false << true
            << "Lane 4: attribute 'give_way' cannot be written twice in one element";
        // The partial form is left out: its root does not carry the network's own properties, so a
        // property named version cannot collide there.
        QTest::newRow("root attribute twice")
            << "network property" << false << false
            << "Network: attribute 'version' cannot be written twice in one element";
    }
    void refusedValues()
    {
        QFETCH(QString, change);
        QFETCH(bool, fullData);
        QFETCH(bool, partialToo);
        QFETCH(QString, message);
        Network net;
        QVERIFY2(net.load(KavTest::fixturePath("control-granule.xml")), qPrintable(net.errorString()));
        auto *edge = qobject_cast<Edge *>(net.findObject(3));
        auto *group = qobject_cast<SignalGroup *>(net.findObject(51));
        // The casts give null when the fixture has no such object or one of another class, so this
        // stops the test before the pointers are used.
        QVERIFY(edge && group);
        if (change == "zone") {
            auto *zone = new Taz(&net);
            zone->setObjectName("North");
            zone->setPos(QPointF(50, 50));
            net.addItem(zone, 0);
            // The infinite value is the link distance that the message names; the setter takes it,
            // and the refusal comes when the zone is written.
            zone->addEdge(edge, qInf(), true);
        } else if (change == "group length") {
            group->setMidVehicleLength(qQNaN());
        } else if (change == "group deceleration") {
            group->setMaxDeceleration(2e15);
        } else if (change == "wide lanes") {
            edge->setLanesCount(2);
            for (Lane *lane : edge->lanes())
                lane->setWidth(6e14);
        } else if (change == "edge property") {
            // Dynamic properties are written as extra attributes, so this one meets the from
            // attribute that the edge writes itself.
            edge->setProperty("from", "7");
        } else if (change == "lane property") {
            // The lane's own give_way and the property of the same name then both claim the
            // attribute. Their values differ, but the name alone is refused.
            edge->lane(0)->setGiveWay(true);
            edge->lane(0)->setProperty("give_way", "false");
        } else if (change == "network property") {
            net.setProperty("version", "1");
        }

        QTemporaryDir dir;
        const QString path = dir.filePath("network.xml");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Short known content that no document could equal, so any write to the target is
            // noticed.
            file.write("before");
        }
        QVERIFY(!net.save(path, false, fullData));
        QCOMPARE(net.errorString(), message);
        QCOMPARE(fileBytes(path), QByteArray("before"));
        // Writing to memory instead of a file gives no document at all, with the same message, so
        // the refusal does not depend on the target.
        QVERIFY(KavTest::saveWhole(net, false, fullData).isEmpty());
        QCOMPARE(net.errorString(), message);
        if (partialToo) {
            QVERIFY(!net.save(path, net.findChildren<NetObject *>(), fullData));
            QCOMPARE(net.errorString(), message);
            QCOMPARE(fileBytes(path), QByteArray("before"));
        }
    }
};

KAV_TEST(TestDocumentWriting)
#include "tst_documentwrite.moc"
