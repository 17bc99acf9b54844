#include <QDir>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc > 1)
        QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    return 0;
}
