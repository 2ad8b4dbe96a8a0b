// Writes the icon's PNG renderings for the desktop's icon theme: icon_export FOLDER SIZE...
#include "ui/qt/icon.h"

#include <QGuiApplication>
#include <QImage>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (!zorva::qt::iconImage(size).save(folder + QStringLiteral("/zorva-%1.png").arg(size)))
            return 1;
    }
    return 0;
}
