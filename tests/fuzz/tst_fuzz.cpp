// Mutated copies of the test fixtures: each is read into an empty network
// and joined into a network that holds a document; what loads is written,
// read again, exported and searched. A joining load that fails must leave
// the network's document as it was. The cases follow from a fixed seed, so
// that a failure repeats; KAV_FUZZ_CASES sets how many run per fixture.
#include "testregistry.h"

#include "control/granule.h"
#include "geometry/geoindex.h"
#include "model/netobject.h"
#include "model/network.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

using namespace Kavrela;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray saveWhole(Network &net, bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    if (!net.save(writer, false, fullData))
        return QByteArray();
    return data;
}

bool loadText(Network &net, const QByteArray &document, bool join = false)
{
    QXmlStreamReader reader(document);
    return net.load(reader, join);
}

// Values that readers have to cope with.
const char *const edgeValues[] = {
    "", " ", "0", "-0", "1", "-1", "2", "NaN", "nan", "inf", "-inf", "1e308", "-1e308", "1e-320",
    "1e400", "0.0004", "-0.001", "2147483647", "-2147483648", "-1073741825", "4294967296", "abc",
    "0,0", "1,2,3", ",", "12,", ",12", "0,0 0,0", "0,0 1,1 0,0", "0,0 0,0 0,0 0,0", "1 2",
    "POINT(1 2)", "true", "false", "True", "DeadEnd", "Junction", "Controlled", "junction",
    "&amp;", "&lt;a&gt;", "1,1,1,1", "100,0,0,0", "255,255,255,255", "0;1", "-5", "1000000"};

class Mutator
{
public:
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    QByteArray mutate(QByteArray doc)
    {
        const int count = 1 + int(m_rng.bounded(3));
        for (int i = 0; i < count; ++i)
            doc = mutateOnce(doc);
        return doc;
    }

private:
    int pick(int n) { return n > 0 ? int(m_rng.bounded(n)) : 0; }

    QByteArray anyId(const QByteArray &doc)
    {
        static const QRegularExpression idPattern(QStringLiteral("\\bid=\"(-?\\d+)\""));
        QList<QByteArray> ids;
        auto it = idPattern.globalMatch(QString::fromUtf8(doc));
        while (it.hasNext())
            ids.append(it.next().captured(1).toUtf8());
        return ids.isEmpty() ? QByteArray("1") : ids.at(pick(ids.size()));
    }

    QByteArray value(const QByteArray &doc)
    {
        if (pick(3) == 0)
            return anyId(doc);
        return edgeValues[pick(int(sizeof edgeValues / sizeof edgeValues[0]))];
    }

    QByteArray mutateOnce(const QByteArray &doc)
    {
        static const QRegularExpression attributePattern(QStringLiteral("(\\w+)=\"([^\"]*)\""));
        static const QRegularExpression elementPattern(QStringLiteral("<([A-Za-z]\\w*)"));
        QByteArray out = doc;
        const QString text = QString::fromUtf8(doc);
        switch (pick(9)) {
        case 0:
        case 1: { // an attribute gets another value
            QList<QRegularExpressionMatch> matches;
            auto it = attributePattern.globalMatch(text);
            while (it.hasNext())
                matches.append(it.next());
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches.at(pick(matches.size()));
            QString changed = text;
            changed.replace(m.capturedStart(2), m.capturedLength(2), QString::fromUtf8(value(doc)));
            out = changed.toUtf8();
            break;
        }
        case 2: { // an attribute goes
            QList<QRegularExpressionMatch> matches;
            auto it = attributePattern.globalMatch(text);
            while (it.hasNext())
                matches.append(it.next());
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches.at(pick(matches.size()));
            QString changed = text;
            changed.remove(m.capturedStart(0), m.capturedLength(0));
            out = changed.toUtf8();
            break;
        }
        case 3: { // every element of one name takes another name
            QStringList names;
            auto it = elementPattern.globalMatch(text);
            while (it.hasNext())
                names.append(it.next().captured(1));
            names.removeDuplicates();
            names.removeAll(QStringLiteral("Network"));
            if (names.size() < 1)
                break;
            const QString from = names.at(pick(names.size()));
            static const QStringList tags = {"Node", "Edge", "Lane", "Stopline", "Startline",
                                             "Connection", "Granule", "SignalGroup", "PointObject",
                                             "PolygonObject", "Detector", "Route", "Taz",
                                             "TrafficState", "OdMatrix", "Foo"};
            const QString to = tags.at(pick(tags.size()));
            QString changed = text;
            changed.replace(QRegularExpression("<" + from + "\\b"), "<" + to);
            changed.replace(QRegularExpression("</" + from + ">"), "</" + to + ">");
            out = changed.toUtf8();
            break;
        }
        case 4:
        case 5: { // a line goes, or comes twice
            QList<QByteArray> lines = doc.split('\n');
            if (lines.size() < 4)
                break;
            const int line = 2 + pick(lines.size() - 3);
            if (pick(2) == 0)
                lines.removeAt(line);
            else
                lines.insert(line, lines.at(line));
            out = lines.join('\n');
            break;
        }
        case 6: // the document breaks off
            out = doc.left(pick(doc.size()));
            break;
        case 7: { // deep nesting before the end of the root
            const int depth = pick(2) == 0 ? pick(300) : 250 + pick(20);
            const QByteArray open = pick(2) == 0 ? QByteArray("<a>") : QByteArray("<Node>");
            const QByteArray close = open == "<a>" ? QByteArray("</a>") : QByteArray("</Node>");
            const int at = doc.lastIndexOf("</Network>");
            if (at < 0)
                break;
            out = doc.left(at) + "<Deep id=\"" + anyId(doc) + "\">" + open.repeated(depth) +
                  close.repeated(depth) + "</Deep>" + doc.mid(at);
            break;
        }
        case 8: { // a byte of the text changes
            if (doc.isEmpty())
                break;
            static const char bytes[] = "<>\"'&/=x0-,. \n";
            out[pick(out.size())] = bytes[pick(int(sizeof bytes) - 1)];
            break;
        }
        }
        return out;
    }

    QRandomGenerator m_rng;
};

} // namespace

class TestFuzz : public QObject
{
    Q_OBJECT

    struct Counts
    {
        int cases = 0;
        int loaded = 0;
        int joined = 0;
        int failedJoins = 0;
        int notReadBack = 0;
    };

    // What a loaded network is put through.
    void exercise(Network &net, Counts *counts)
    {
        const QByteArray plain = saveWhole(net);
        const QByteArray full = saveWhole(net, true);
        for (const QByteArray &document : {plain, full}) {
            if (document.isEmpty())
                continue;
            Network again;
            if (!loadText(again, document)) {
                ++counts->notReadBack;
                if (counts->notReadBack <= 3)
                    qInfo("saved document does not read back: %s", qPrintable(again.errorString()));
            } else {
                saveWhole(again);
            }
        }
        net.toDiff(false);
        net.buildIndex();
        QVERIFY(net.exportToDOT(m_dir.filePath("net.dot")) || !net.errorString().isEmpty());
        QList<Granule *> granules = net.findChildren<Granule *>();
        QByteArray partial;
        QBuffer buffer(&partial);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        net.saveGranules(writer, granules, false);
        const QList<NetObject *> objects = net.findChildren<NetObject *>();
        QByteArray some;
        QBuffer someBuffer(&some);
        someBuffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter someWriter(&someBuffer);
        net.save(someWriter, objects.mid(0, 5), false);
    }

    QTemporaryDir m_dir;

private slots:
    void mutatedFixtures()
    {
        const int perFixture = qEnvironmentVariableIsSet("KAV_FUZZ_CASES")
                                   ? qEnvironmentVariableIntValue("KAV_FUZZ_CASES")
                                   : 100;
        const QDir fixtures(QStringLiteral(KAV_FIXTURES_DIR));
        const QStringList names = fixtures.entryList({"*.xml"}, QDir::Files, QDir::Name);
        QVERIFY(!names.isEmpty());
        const QByteArray base = fileBytes(fixtures.filePath("control-granule.xml"));
        QVERIFY(!base.isEmpty());

        // Broken projections and the like are reported as warnings; a run
        // would print thousands of them.
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (type != QtWarningMsg && type != QtDebugMsg)
                    previous(type, context, message);
            });
        struct Restore
        {
            ~Restore() { qInstallMessageHandler(previous); }
        } restore;

        Counts counts;
        Mutator mutator(20261214);
        for (const QString &name : names) {
            const QByteArray original = fileBytes(fixtures.filePath(name));
            for (int i = 0; i < perFixture; ++i) {
                const QByteArray document = mutator.mutate(original);
                ++counts.cases;
                {
                    Network net;
                    if (loadText(net, document)) {
                        ++counts.loaded;
                        exercise(net, &counts);
                    }
                }
                {
                    Network net;
                    QVERIFY(loadText(net, base));
                    const QByteArray before = saveWhole(net);
                    if (loadText(net, document, true)) {
                        ++counts.joined;
                        exercise(net, &counts);
                    } else {
                        ++counts.failedJoins;
                        const QByteArray after = saveWhole(net);
                        if (after != before) {
                            QFile out(m_dir.filePath("case.xml"));
                            out.open(QIODevice::WriteOnly);
                            out.write(document);
                        }
                        QVERIFY2(after == before,
                                 qPrintable(QStringLiteral("%1 case %2: a failed join changed the "
                                                           "network (%3)")
                                                .arg(name)
                                                .arg(i)
                                                .arg(net.errorString())));
                    }
                }
                if (QTest::currentTestFailed())
                    return;
            }
        }
        qInfo("fuzz: %d cases: %d loaded, %d joined, %d joins failed, %d saved documents did "
              "not read back",
              counts.cases, counts.loaded, counts.joined, counts.failedJoins, counts.notReadBack);
    }
};

KAV_TEST(TestFuzz)
#include "tst_fuzz.moc"
