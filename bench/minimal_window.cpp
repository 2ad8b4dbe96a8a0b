// The yardstick for start-up time and memory: a bare Qt 6 window with a menu bar.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.menuBar()->addAction(QStringLiteral("&Menu"));
    window.resize(514, 209);
    window.show();
    return QApplication::exec();
}
