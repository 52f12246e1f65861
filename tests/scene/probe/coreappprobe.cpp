// Prints the shape of the node cursor before and after a scene network is
// made, under a QCoreApplication, or under a QGuiApplication with the
// argument "gui".
#include "networkg.h"
#include "toolcursors.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    const bool gui = argc > 1 && std::strcmp(argv[1], "gui") == 0;
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    const int before = int(Kavrelga::nodeCursor.shape());
    int layers = 0;
    {
        Kavrelga::Networkg network(nullptr);
        layers = network.layers().size();
    }
    std::printf("layers %d before %d after %d\n", layers, before,
                int(Kavrelga::nodeCursor.shape()));
    return 0;
}
