#include <QCoreApplication>
#include <QFile>

// Placeholder until the bank builder lands: writes an empty file.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 3) {
        QFile f(QString::fromLocal8Bit(argv[3]));
        return f.open(QIODevice::WriteOnly) ? 0 : 1;
    }
    return 2;
}
