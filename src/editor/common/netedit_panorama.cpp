// The street panorama dock and its marker.

#include KAV_EDITOR_GENERATION_HEADER
#include "panoramachannel_p.h"

#include "scene/common/panoramagraphicsitem.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QLineF>
#include <QMainWindow>
#include <QPointF>
#include <QSettings>
#include <QUrl>
#include <QVariant>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

KAV_EDITOR_BEGIN

namespace {

const char kDockName[] = "panorama";

QString trp(const char *text)
{
    return QCoreApplication::translate("NetEditPrivate", text);
}

// The host's main window: the one set with setCustomMainWindow, else the
// first top-level main window of the application; null when that is no
// QMainWindow.
QMainWindow *panoramaMainWindow(const NetEditPrivate *d)
{
    if (d->customMainWindow)
        return qobject_cast<QMainWindow *>(d->customMainWindow.data());
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (auto *mainWindow = qobject_cast<QMainWindow *>(w))
            return mainWindow;
    }
    return nullptr;
}

QDockWidget *panoramaDock(QMainWindow *mainWindow)
{
    if (!mainWindow)
        return nullptr;
    return mainWindow->findChild<QDockWidget *>(QLatin1String(kDockName),
                                                Qt::FindDirectChildrenOnly);
}

QWebEngineView *panoramaView(QDockWidget *dock)
{
    return dock ? qobject_cast<QWebEngineView *>(dock->widget()) : nullptr;
}

QString changeViewScript(double lat, double lng, double heading)
{
    return QStringLiteral("changeView(%1,%2,%3)")
        .arg(QString::number(lat, 'g'), QString::number(lng, 'g'), QString::number(heading, 'g'));
}

// The marker, or null when there is none (also when the scene deleted it).
PanoramaGraphicsItem *marker(NetEditPrivate *d)
{
    if (!d->panoramaMarkerObject)
        d->panoramaMarker = nullptr;
    return static_cast<PanoramaGraphicsItem *>(d->panoramaMarker);
}

} // namespace

void NetEdit::panoramaPosChanged(double lat, double lng)
{
    if (marker(d))
        d->panoramaMarker->setPos(QPointF(lng, lat));
}

void NetEdit::panoramaPovChanged(double heading)
{
    PanoramaGraphicsItem *m = marker(d);
    if (!m)
        return;
    double angle = heading - 90;
    if (angle < 0)
        angle += 360;
    m->setAngle(angle);
}

void NetEdit::showPanorama()
{
    QMainWindow *mainWindow = panoramaMainWindow(d);
    auto *action = qobject_cast<QAction *>(sender());
    if (!mainWindow || !action)
        return;
    const QVariantList data = action->data().toList();
    if (data.size() != 2)
        return;
    const QPointF pos = data.at(0).toPointF();

    // Along a lane the panorama looks across it, to the right of its
    // direction at the clicked point.
    double heading = 0;
    if (auto *lane = qobject_cast<Lane *>(data.at(1).value<QObject *>())) {
        QPointF xy = pos;
        GeoPolyline skeleton;
        if (d->net && planeLaneSkeleton(d->net, lane, &xy, &skeleton)) {
            double distance = 0;
            skeleton.pointOn(xy, &distance, true);
            heading = skeleton.lineAtDistance(distance, true).angle() + 90;
        }
    }

    QDockWidget *dock = panoramaDock(mainWindow);
    const bool existed = dock != nullptr;
    QWebEngineView *view = nullptr;
    if (existed) {
        view = panoramaView(dock);
    } else {
        dock = new QDockWidget(trp("Panorama"), mainWindow);
        dock->setObjectName(QLatin1String(kDockName));
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        dock->setAttribute(Qt::WA_DeleteOnClose);
        view = new QWebEngineView(dock);
        dock->setWidget(view);
        d->loadPanoramaHtml();
        if (!mainWindow->restoreDockWidget(dock))
            dock->setFloating(true);
        dock->show();
        QMetaObject::invokeMethod(dock, "raise", Qt::QueuedConnection);
    }
    QWebEnginePage *page = view ? view->page() : nullptr;
    if (!page)
        return;

    const QString change = changeViewScript(pos.y(), pos.x(), heading);
    if (existed) {
        page->runJavaScript(change);
        return;
    }

    // After every completed load the page connects its channel, starts
    // listening to the panorama and to the marker, and looks at the place.
    const QString init = QStringLiteral(
        "new QWebChannel(qt.webChannelTransport, function(channel) {"
        " qt_init(channel);"
        " channel.objects.kavrelMarker.posChanged.connect(changePos);"
        " channel.objects.kavrelMarker.angChanged.connect(changeAng);"
        " %1; });").arg(change);
    connect(page, &QWebEnginePage::loadFinished, page,
            [page, init](bool) { page->runJavaScript(init); }, Qt::DirectConnection);

    // The page runs the map service's script: it gets two small objects
    // that reach only what it needs, not the editor or the marker.
    auto *channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("kavrel"), new PanoramaEditorBridge(this, channel));
    if (!marker(d) && d->scene) {
        PanoramaGraphicsItem *item = newPanoramaMarker(d->net, pos);
        d->scene->addItem(item);
        d->panoramaMarker = item;
        d->panoramaMarkerObject = item;
        connect(dock, &QObject::destroyed, this, &NetEdit::panoramaClosed);
    }
    channel->registerObject(QStringLiteral("kavrelMarker"),
                            new PanoramaMarkerBridge(marker(d), channel));
    page->setWebChannel(channel);
}

void NetEdit::showPanoramaSetupDlg(QWidget *parent)
{
    bool ok = false;
    const QString key = QInputDialog::getText(parent, trp("Googl panorama"), trp("API key:"),
                                              QLineEdit::Normal, d->apiKey, &ok);
    if (!ok || key.isEmpty() || key == d->apiKey)
        return;
    d->apiKey = key;
    QSettings settings(this);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("NeteditPanorama"));
    settings.setValue(QStringLiteral("api_key"), key);
    settings.endGroup();
    d->loadPanoramaHtml();
}

void NetEdit::panoramaClosed()
{
    delete marker(d);
    d->panoramaMarker = nullptr;
}

void NetEditPrivate::loadPanoramaHtml()
{
    QWebEngineView *view = panoramaView(panoramaDock(panoramaMainWindow(this)));
    if (!view)
        return;
    QFile file(QString::fromLatin1(panoramaPage));
    if (!file.open(QIODevice::ReadOnly)) {
        emit q->logMessage(trp("Failed to open internal resource street_view.html: ") +
                               file.errorString(),
                           QtWarningMsg);
        return;
    }
    QByteArray html = file.readAll();
    // The key goes into the query of the script address: percent-encoded, no
    // text of it can end the value or the attribute.
    html.replace("{api_key}", QUrl::toPercentEncoding(apiKey));
    view->setHtml(QString::fromUtf8(html), QUrl());
}

KAV_EDITOR_END
