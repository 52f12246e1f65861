// The street panorama: its dock and page in the example host's main window,
// the page's map-service script served by a stub from the test HTTP server,
// the web channel between page and editor, and the marker on the scene.
#include "editorwindow.h"
#include "mapview.h"

#include "geometry/geopolyline.h"
#include "geometry/geoutil.h"
#include "netedit.h"
#include "netedit_p.h"
#include "networkg.h"
#include "panoramagraphicsitem.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "testhostview.h"
#include "testhttpserver.h"
#include "testregistry.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using namespace Kavrela;
using namespace Kavrelga;

struct NetEditTestAccess
{
    static NetEditPrivate *d(NetEdit *e) { return e->d; }
};

namespace {

// The web engine shares OpenGL contexts; the attribute must be set before
// the application object exists.
const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Stand-in of the map service's script: a panorama that records every
// position and heading it is given, lets the test fire its events, and
// calls the page's callback as the real script does.
const char stubScript[] = R"JS(
window.__stub = {created: 0, positions: [], headings: [], listeners: {}, panorama: null};
var google = {maps: {StreetViewPanorama: function(element, options) {
    var self = this;
    __stub.created += 1;
    __stub.element = element ? element.id : null;
    self._pos = options.position;
    self._pov = options.pov;
    __stub.positions.push([options.position.lat, options.position.lng]);
    __stub.headings.push(options.pov.heading);
    self.setPosition = function(p) { self._pos = p; __stub.positions.push([p.lat, p.lng]); };
    self.setPov = function(p) { self._pov = p; __stub.headings.push(p.heading); };
    self.getPosition = function() {
        return {lat: function() { return self._pos.lat; }, lng: function() { return self._pos.lng; }};
    };
    self.getPov = function() { return self._pov; };
    self.addListener = function(name, handler) {
        (__stub.listeners[name] = __stub.listeners[name] || []).push(handler);
    };
    __stub.panorama = self;
}}};
window.__fire = function(name) {
    (__stub.listeners[name] || []).forEach(function(handler) { handler(); });
};
window.__movePanorama = function(lat, lng) {
    __stub.panorama._pos = {lat: lat, lng: lng};
    __fire('position_changed');
};
window.__turnPanorama = function(heading) {
    __stub.panorama._pov = {heading: heading, pitch: 0};
    __fire('pov_changed');
};
window[new URL(document.currentScript.src).searchParams.get('callback')]();
)JS";

// Sends the page's request for the map service's script to the stub.
class StubRedirect : public QWebEngineUrlRequestInterceptor
{
public:
    QUrl stub;
    QList<QUrl> seen;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (url.path() == QLatin1String("/maps/api/js") && url.host() != stub.host()) {
            seen << url;
            QUrl target = stub;
            target.setPath(url.path());
            target.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
            info.redirect(target);
        }
    }
};

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // The answer may come after this function gave up waiting: it lands in
    // state that outlives the call.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = QSharedPointer<Answer>::create();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 60000))
        return QStringLiteral("<no answer>");
    return answer->value;
}

QJsonObject stubState(QWebEnginePage *page)
{
    const QVariant v = evaluate(
        page, QStringLiteral("window.__stub ? JSON.stringify({created: __stub.created,"
                             " positions: __stub.positions, headings: __stub.headings,"
                             " element: __stub.element,"
                             " listeners: Object.keys(__stub.listeners).sort()}) : ''"));
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

// Polls the page until the stub's panorama holds n headings.
bool waitForHeadings(QWebEnginePage *page, int n)
{
    return QTest::qWaitFor([&] { return stubState(page).value("headings").toArray().size() >= n; },
                           60000);
}

// A context-menu entry as the editor's menus make it: it triggers
// showPanorama() and carries [scene position, object or nothing].
std::unique_ptr<QAction> panoramaEntry(NetEdit *edit, const QPointF &pos, QObject *obj)
{
    std::unique_ptr<QAction> action(new QAction(QStringLiteral("Show panorama")));
    action->setData(QVariantList{pos, obj ? QVariant::fromValue<QObject *>(obj) : QVariant()});
    QObject::connect(action.get(), &QAction::triggered, edit, [edit] { edit->showPanorama(); });
    return action;
}

} // namespace

class PanoramaTest : public QObject
{
    Q_OBJECT

    // One window and one open panorama serve the tests in this order; a
    // test that closes or reloads the panorama leaves it open again.
private slots:
    void initTestCase();
    void cleanupTestCase();
    void headingAtTheClick_data();
    void headingAtTheClick();
    void pageMovesAndTurnsTheMarker();
    void markerDragsReachThePage();
    void updateOnlyMovesThePanorama();
    void channelPublishesOnlyTheBridges();
    void closingDeletesDockAndMarker();
    void apiKeyDialog();
    void withoutMainWindowNothingHappens();

private:
    void answerKeyDialog(const QString &text, bool accept);
    QDockWidget *dock() const
    {
        return window->findChild<QDockWidget *>(QStringLiteral("panorama"),
                                                Qt::FindDirectChildrenOnly);
    }
    QWebEnginePage *page() const
    {
        QDockWidget *d = dock();
        auto *view = d ? qobject_cast<QWebEngineView *>(d->widget()) : nullptr;
        return view ? view->page() : nullptr;
    }
    PanoramaGraphicsItem *marker() const
    {
        return static_cast<PanoramaGraphicsItem *>(
            NetEditTestAccess::d(window->editor())->panoramaMarker);
    }
    static int markersIn(QGraphicsScene *scene)
    {
        int n = 0;
        for (QGraphicsItem *item : scene->items())
            n += dynamic_cast<PanoramaGraphicsItem *>(item) ? 1 : 0;
        return n;
    }
    int markersInScene() const { return markersIn(window->network()->scene()); }
    // The scene position of the lane's point at the distance along it.
    QPointF lanePoint(Lane *lane, double distance) const
    {
        GeoUtil *geo = window->network()->geoUtil();
        return geo->xyToGeo(lane->fullSkeleton().lineAtDistance(distance).p1());
    }
    QPointF scenePoint(double x, double y) const
    {
        return window->network()->geoUtil()->xyToGeo(QPointF(x, y));
    }
    void setKey(const QString &key) { NetEditTestAccess::d(window->editor())->apiKey = key; }
    int headings() const { return stubState(page()).value("headings").toArray().size(); }
    // Triggers the entry and waits until the page got its view: the first
    // panorama creates the stub's panorama (one heading) and gets the view
    // (a second one); an open panorama gets one more.
    bool show(const QPointF &pos, QObject *obj)
    {
        const int before = page() ? headings() : 0;
        auto entry = panoramaEntry(window->editor(), pos, obj);
        entry->trigger();
        return page() && waitForHeadings(page(), before ? before + 1 : 2);
    }

    QTemporaryDir settingsDir;
    TestHttpServer server;
    StubRedirect redirect;
    std::unique_ptr<EditorWindow> window;
};

void PanoramaTest::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("KavrelaTest"));
    QCoreApplication::setApplicationName(QStringLiteral("panorama"));
    QVERIFY(server.startPlain());
    server.setReply("/maps/api/js",
                    TestHttpServer::document(stubScript, "application/javascript"));
    redirect.stub = server.url();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&redirect);

    window.reset(new EditorWindow);
    window->setUnattended(true);
    QVERIFY(window->openDocument(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    setKey(QStringLiteral("test-key"));
}

void PanoramaTest::cleanupTestCase()
{
    QPointer<QDockWidget> d = window ? dock() : nullptr;
    window.reset();
    QTRY_VERIFY(d.isNull());
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
}

void PanoramaTest::headingAtTheClick_data()
{
    QTest::addColumn<int>("objectId");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("heading");
    // The segment's angle (counter-clockwise from east) plus 90 is the
    // compass heading of the lane's direction: lane 8 runs east, lane 18
    // west. The first row opens the panorama, the others update it.
    QTest::newRow("lane eastwards") << 8 << 40.0 << 90.0;
    QTest::newRow("lane westwards") << 18 << 60.0 << 270.0;
    QTest::newRow("node") << 1 << -1.0 << 0.0;
    QTest::newRow("empty spot") << 0 << -1.0 << 0.0;
}

// The page gets the clicked position and the heading.
void PanoramaTest::headingAtTheClick()
{
    QFETCH(int, objectId);
    QFETCH(double, distance);
    QFETCH(double, heading);
    const bool first = !dock();
    NetObject *obj = objectId ? window->network()->findObject(objectId) : nullptr;
    QPointF pos = scenePoint(20, 30);
    if (auto *lane = qobject_cast<Lane *>(obj)) {
        pos = lanePoint(lane, distance);
        // The formula on the lane's own geometry.
        const GeoPolyline skeleton = lane->fullSkeleton();
        double at = 0;
        skeleton.pointOn(window->network()->geoUtil()->geoToXY(pos), &at);
        QCOMPARE(skeleton.lineAtDistance(at).angle() + 90, heading);
    }
    QVERIFY(show(pos, obj));
    QVERIFY(marker());
    QCOMPARE(markersInScene(), 1);
    const QJsonObject state = stubState(page());
    QCOMPARE(state.value("created").toInt(), 1);
    QCOMPARE(state.value("element").toString(), QStringLiteral("pano"));
    const QJsonArray last = state.value("positions").toArray().last().toArray();
    // The numbers cross as text with six significant digits.
    QCOMPARE(last.at(0).toDouble(), QString::number(pos.y(), 'g').toDouble());
    QCOMPARE(last.at(1).toDouble(), QString::number(pos.x(), 'g').toDouble());
    QCOMPARE(state.value("headings").toArray().last().toDouble(), heading);
    if (first) {
        // The marker starts at the click with the angle 0; the page listens
        // to the panorama; one script request with the key and the callback.
        QCOMPARE(marker()->pos(), pos);
        QCOMPARE(marker()->angle(), 0.0);
        QCOMPARE(state.value("listeners").toArray(),
                 QJsonArray({QStringLiteral("position_changed"), QStringLiteral("pov_changed")}));
        QCOMPARE(server.requests.size(), 1);
        const QUrlQuery query(QUrl(QString::fromLatin1(server.requests.first().target)));
        QCOMPARE(query.queryItemValue("key"), QStringLiteral("test-key"));
        QCOMPARE(query.queryItemValue("callback"), QStringLiteral("initialize"));
    }
}

// Moves and turns of the panorama in the page reach the marker.
void PanoramaTest::pageMovesAndTurnsTheMarker()
{
    QVERIFY(show(scenePoint(0, 0), nullptr));
    evaluate(page(), QStringLiteral("__movePanorama(59.94, 30.32)"));
    QTRY_COMPARE(marker()->pos(), QPointF(30.32, 59.94));
    evaluate(page(), QStringLiteral("__turnPanorama(45)"));
    QTRY_COMPARE(marker()->angle(), 315.0);
    evaluate(page(), QStringLiteral("__turnPanorama(100)"));
    QTRY_COMPARE(marker()->angle(), 10.0);

    // The same through the editor's slots.
    window->editor()->panoramaPovChanged(45);
    QCOMPARE(marker()->angle(), 315.0);
    window->editor()->panoramaPovChanged(90);
    QCOMPARE(marker()->angle(), 0.0);
    window->editor()->panoramaPosChanged(59.9, 30.3);
    QCOMPARE(marker()->pos(), QPointF(30.3, 59.9));
}

// Dragging the marker or its cone moves and turns the panorama.
void PanoramaTest::markerDragsReachThePage()
{
    QVERIFY(show(scenePoint(0, 0), nullptr));
    const int before = stubState(page()).value("positions").toArray().size();
    emit marker()->posChanged(59.95, 30.33);
    QVERIFY(QTest::qWaitFor(
        [&] { return stubState(page()).value("positions").toArray().size() > before; }, 60000));
    const QJsonArray last = stubState(page()).value("positions").toArray().last().toArray();
    QCOMPARE(last.at(0).toDouble(), 59.95);
    QCOMPARE(last.at(1).toDouble(), 30.33);
    emit marker()->angChanged(123.5);
    QVERIFY(QTest::qWaitFor(
        [&] { return stubState(page()).value("headings").toArray().last().toDouble() == 123.5; },
        60000));
}

// With the dock open the entry only moves the panorama.
void PanoramaTest::updateOnlyMovesThePanorama()
{
    Lane *lane = qobject_cast<Lane *>(window->network()->findObject(8));
    QVERIFY(lane);
    QVERIFY(show(lanePoint(lane, 10), nullptr));
    QPointer<QDockWidget> openDock = dock();
    QPointer<QWebEnginePage> openPage = page();
    PanoramaGraphicsItem *openMarker = marker();
    QWebChannel *channel = openPage->webChannel();
    const int children = window->children().size();
    const int requests = server.requests.size();
    const QPointF markerPos = openMarker->pos();

    const QPointF pos = lanePoint(lane, 70);
    QVERIFY(show(pos, lane));
    QCOMPARE(dock(), openDock.data());
    QCOMPARE(page(), openPage.data());
    QCOMPARE(marker(), openMarker);
    QCOMPARE(markersInScene(), 1);
    QCOMPARE(openPage->webChannel(), channel);
    QCOMPARE(window->children().size(), children);
    QCOMPARE(window->findChildren<QWebEngineView *>().size(), 1);
    QCOMPARE(window->findChildren<QWebChannel *>().size(), 1);
    const QJsonObject state = stubState(page());
    QCOMPARE(state.value("created").toInt(), 1); // not loaded again
    QCOMPARE(state.value("headings").toArray().last().toDouble(), 90.0);
    const QJsonArray last = state.value("positions").toArray().last().toArray();
    QCOMPARE(last.at(0).toDouble(), QString::number(pos.y(), 'g').toDouble());
    QCOMPARE(server.requests.size(), requests);
    // The marker follows only what the page reports, not the entry.
    QCOMPARE(openMarker->pos(), markerPos);
}

// The page sees two objects, and of the editor only the two slots it calls.
// The probe's own channel client takes over the page's transport: the next
// test opens the panorama afresh.
void PanoramaTest::channelPublishesOnlyTheBridges()
{
    QVERIFY(show(scenePoint(0, 0), nullptr));
    QStringList names = page()->webChannel()->registeredObjects().keys();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("kavrel"), QStringLiteral("kavrelMarker")}));

    // Every member the editor adds to QObject, by name.
    QStringList members;
    const QMetaObject *mo = &NetEdit::staticMetaObject;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        members << QString::fromLatin1(mo->method(i).name());
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        members << QString::fromLatin1(mo->property(i).name());
    members.removeDuplicates();
    QVERIFY(members.contains(QStringLiteral("uploadNetworkToWarden")));
    QVERIFY(members.contains(QStringLiteral("runExportDialog")));

    const QString probe = QStringLiteral(
        "window.__probe = null;"
        "new QWebChannel(qt.webChannelTransport, function(ch) {"
        " var members = %1; var kavrel = ch.objects.kavrel; var found = [];"
        " members.forEach(function(m) { if (typeof kavrel[m] !== 'undefined') found.push(m); });"
        " window.__probe = JSON.stringify({objects: Object.keys(ch.objects).sort(), found: found,"
        "  marker: ['posChanged', 'angChanged', 'setAngle', 'angle'].filter(function(m) {"
        "   return typeof ch.objects.kavrelMarker[m] !== 'undefined'; })});"
        "});")
                              .arg(QString::fromUtf8(
                                  QJsonDocument(QJsonArray::fromStringList(members)).toJson(
                                      QJsonDocument::Compact)));
    evaluate(page(), probe);
    QString result;
    QVERIFY(QTest::qWaitFor(
        [&] {
            result = evaluate(page(), QStringLiteral("window.__probe || ''")).toString();
            return !result.isEmpty();
        },
        60000));
    const QJsonObject probed = QJsonDocument::fromJson(result.toUtf8()).object();
    QCOMPARE(probed.value("objects").toArray(),
             QJsonArray({QStringLiteral("kavrel"), QStringLiteral("kavrelMarker")}));
    QCOMPARE(probed.value("found").toArray(),
             QJsonArray({QStringLiteral("panoramaPosChanged"), QStringLiteral("panoramaPovChanged")}));
    QCOMPARE(probed.value("marker").toArray(),
             QJsonArray({QStringLiteral("posChanged"), QStringLiteral("angChanged")}));
}

void PanoramaTest::closingDeletesDockAndMarker()
{
    QVERIFY(show(scenePoint(5, 5), nullptr));
    QPointer<QDockWidget> first = dock();
    QPointer<PanoramaGraphicsItem> firstMarker = marker();
    QVERIFY(first && firstMarker);
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(firstMarker.isNull());
    QVERIFY(!marker());
    QCOMPARE(markersInScene(), 0);

    const QPointF pos = scenePoint(7, 8);
    QVERIFY(show(pos, nullptr));
    QVERIFY(dock());
    QVERIFY(marker());
    QCOMPARE(marker()->pos(), pos);
    QCOMPARE(markersInScene(), 1);
    QCOMPARE(stubState(page()).value("created").toInt(), 1);
}

void PanoramaTest::answerKeyDialog(const QString &text, bool accept)
{
    QTimer::singleShot(0, qApp, [text, accept] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Googl panorama"));
        QCOMPARE(dialog->labelText(), QStringLiteral("API key:"));
        dialog->setTextValue(text);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// The key dialog: a new key is stored and reloads the page; the same key,
// an empty entry or a cancel change nothing. The key reaches the script
// address only percent-encoded, and the server decodes it back.
void PanoramaTest::apiKeyDialog()
{
    QVERIFY(show(scenePoint(0, 0), nullptr));
    int loads = 0;
    const QMetaObject::Connection counting =
        connect(page(), &QWebEnginePage::loadStarted, this, [&loads] { ++loads; });
    const int requests = server.requests.size();
    const QString key = QStringLiteral("a&b\"c<d e/\u00e9");

    struct Step { QString text; bool accept; QString key; };
    const QList<Step> steps = {
        {QStringLiteral("test-key"), true, QStringLiteral("test-key")},
        {QString(), true, QStringLiteral("test-key")},
        {QStringLiteral("other"), false, QStringLiteral("test-key")},
        {key, true, key},
    };
    for (const Step &step : steps) {
        answerKeyDialog(step.text, step.accept);
        window->editor()->showPanoramaSetupDlg(window.get());
        QCOMPARE(NetEditTestAccess::d(window->editor())->apiKey, step.key);
    }
    QCOMPARE(QSettings().value(QStringLiteral("NeteditPanorama/api_key")).toString(), key);

    // Only the new key reloaded the page; it asks for the script with that
    // key and is set up again after its load.
    QTRY_VERIFY(loads > 0);
    QTRY_COMPARE(server.requests.size(), requests + 1);
    QVERIFY(waitForHeadings(page(), 2));
    QCOMPARE(loads, 1);
    disconnect(counting);
    const QByteArray target = server.requests.last().target;
    QVERIFY2(target.contains("key=a%26b%22c%3Cd%20e%2F%C3%A9&callback=initialize"),
             target.constData());
    QCOMPARE(QUrlQuery(QUrl::fromEncoded(target)).queryItemValue("key", QUrl::FullyDecoded), key);

    // A new editor reads the stored key.
    QGraphicsScene scene;
    Networkg net(&scene);
    auto *view = new TestHostView(&scene);
    auto *edit = new NetEdit(&net, view);
    QCOMPARE(NetEditTestAccess::d(edit)->apiKey, key);
    delete view;
    QSettings().remove(QStringLiteral("NeteditPanorama"));
}

// No main window (or one that is no QMainWindow), no sender action or no
// two-value data: nothing happens.
void PanoramaTest::withoutMainWindowNothingHappens()
{
    QPointer<QDockWidget> d = dock();
    window.reset();
    QTRY_VERIFY(d.isNull());
    QGraphicsScene scene;
    Networkg net(&scene);
    auto *view = new TestHostView(&scene);
    auto *edit = new NetEdit(&net, view);
    NetEditTestAccess::d(edit)->apiKey = QStringLiteral("k");
    auto entry = panoramaEntry(edit, QPointF(30, 60), nullptr);
    entry->trigger();
    QWidget plain;
    edit->setCustomMainWindow(&plain);
    entry->trigger();
    QVERIFY(!NetEditTestAccess::d(edit)->panoramaMarker);
    QCOMPARE(markersIn(&scene), 0);
    QCOMPARE(plain.findChildren<QDockWidget *>().size(), 0);

    QMainWindow host;
    edit->setCustomMainWindow(&host);
    edit->showPanorama(); // not through an action
    std::unique_ptr<QAction> bad(new QAction);
    bad->setData(QVariantList{QPointF(30, 60)});
    QObject::connect(bad.get(), &QAction::triggered, edit, [edit] { edit->showPanorama(); });
    bad->trigger();
    QCOMPARE(host.findChildren<QDockWidget *>().size(), 0);
    QVERIFY(!NetEditTestAccess::d(edit)->panoramaMarker);
    QCOMPARE(markersIn(&scene), 0);
    delete view;
}

KAV_TEST(PanoramaTest)
#include "tst_panorama.moc"
