// Opens a legacy network document (the first argument) in a legacy scene
// network and prints its layers with their item counts.
#include <legacy/road/node.h>
#include <legacy/scene/kavrelg.h>
#include <legacy/scene/layer.h>

#include <QApplication>
#include <QGraphicsScene>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QGraphicsScene scene;
    Kavrelg net(&scene);
    if (!net.load(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(net.errorString()));
        return 1;
    }
    for (Layer *layer : net.layers())
        std::printf("%s %d\n", qPrintable(layer->objectName()), int(layer->items().size()));
    const QList<Node *> nodes = net.findChildren<Node *>();
    return !nodes.isEmpty() && net.object2item(nodes.first()) ? 0 : 1;
}
