#include <cstdio>
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::puts("kestrix-cli: see --help");
    return 0;
}
