// The part of the controller's constructor that both generations share.

#include KAV_EDITOR_GENERATION_HEADER

#include "propertyeditor/objecteditortree.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QSettings>
#include <QTreeWidget>

KAV_EDITOR_BEGIN

void NetEditPrivate::connectParts()
{
    QSettings settings;
    // Sets the text encoding for INI files and has to come before the first value is read.
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("NeteditPanorama"));
    // A missing key gives an empty string, which later keeps the panorama entry out of the context
    // menus.
    apiKey = settings.value(QStringLiteral("api_key")).toString();
    settings.endGroup();

    setup();
    objectEditor->hideProperty(QStringLiteral("#text"));

    // A slot one controller does not have is not connected there.
    const auto has = [this](const char *slot) { return q->metaObject()->indexOfSlot(slot) >= 0; };
    // These connections are matched by text at run time. A misspelt signature still compiles and
    // shows up only as a warning when the program runs.
    QObject::connect(objectEditor, SIGNAL(beforePropertyChanged(QObject*,QByteArray)), q,
                     SLOT(beforePropertyChanged(QObject*,QByteArray)));
    QObject::connect(objectEditor, SIGNAL(propertyChanged(QObject*,QByteArray)), q,
                     SLOT(propertyChanged(QObject*,QByteArray)));
    if (has("propertySelected(QObject*,QByteArray)"))
        QObject::connect(objectEditor, SIGNAL(propertySelected(QObject*,QByteArray)), q,
                         SLOT(propertySelected(QObject*,QByteArray)));
    QObject::connect(objectEditor, SIGNAL(beforeContextMenu(QMenu&,QObject*,QByteArray)), q,
                     SLOT(beforeProperyContextMenu(QMenu&,QObject*,QByteArray)));
    if (view) {
        // Queued, so the slot runs after control is back in the event loop and the view has
        // finished handling the release.
        QObject::connect(view, SIGNAL(mouseReleased(int,QPointF)), q,
                         SLOT(sceneMouseReleased(int,QPointF)), Qt::QueuedConnection);
        if (has("sceneKeyPressed(int,int)"))
            QObject::connect(view, SIGNAL(keyPressed(int,int)), q,
                             SLOT(sceneKeyPressed(int,int)));
        QObject::connect(view, SIGNAL(keyReleased(int,int)), q, SLOT(sceneKeyReleased(int,int)));
    }
    QObject::connect(objectsTree, SIGNAL(itemSelectionChanged()), q,
                     SLOT(objectTreeSelectionChanged()));
    QObject::connect(objectsTree, SIGNAL(itemDoubleClicked(QTreeWidgetItem*,int)), q,
                     SLOT(objectTreeItemDoubleClicked(QTreeWidgetItem*,int)));
    if (scene)
        QObject::connect(scene, SIGNAL(selectionChanged()), q, SLOT(selectionChanged()));
}

void NetEditPrivate::createObjectsTree()
{
    // A fixed context is passed because QT_TRANSLATE_NOOP below files the header texts under the
    // same one.
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("NetEditPrivate", text);
    };
    objectsTree = new ObjectsTree(nullptr);
    objectsTree->setObjectName(QStringLiteral("objectsTree"));
    objectsTree->setAlternatingRowColors(true);
    objectsTree->setAnimated(true);
    // Several rows can be selected together; the context menu and the measurement-data lookup both
    // go through the whole selection.
    objectsTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    objectsTree->header()->setVisible(true);
    objectsTree->header()->setDefaultSectionSize(154);
    objectsTree->setHeaderLabels({tr(QT_TRANSLATE_NOOP("NetEditPrivate", "Object")),
                                  tr(QT_TRANSLATE_NOOP("NetEditPrivate", "Type"))});
}

KAV_EDITOR_END
