#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VarnelTelegram"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.16"));
    std::printf("VarnelTelegram %s\n", qPrintable(QCoreApplication::applicationVersion()));
    return 0;
}
