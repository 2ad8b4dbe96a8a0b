// Starts zorva: the main window model over the word list in use (beside the program, else the
// player's own), and its view.
#include "game/random_source.h"
#include "ui/main_window.h"
#include "ui/qt/icon.h"
#include "ui/qt/main_window_view.h"
#include "wordlist/dictionary.h"
#include "wordlist/list_location.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorva"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zorva.Zorva"));
    QApplication::setWindowIcon(zorva::qt::appIcon());

    zorva::SystemRandom random;
    zorva::qt::MainWindowView view;
    zorva::MainWindowModel model(
        zorva::Dictionary(
            zorva::locateList("/proc/self/exe", zorva::ListEnvironment::current()).read),
        random, view);
    view.attach(model);
    view.placeOnScreen();
    view.show();
    view.activateWindow();
    return QApplication::exec();
}
