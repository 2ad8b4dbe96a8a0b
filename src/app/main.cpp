// Starts zorva: the main window model over "dico.txt" beside the program, and its view.
#include "game/random_source.h"
#include "ui/main_window.h"
#include "ui/qt/icon.h"
#include "ui/qt/main_window_view.h"
#include "wordlist/dictionary.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorva"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zorva.Zorva"));
    QApplication::setWindowIcon(zorva::qt::appIcon());

    zorva::SystemRandom random;
    zorva::qt::MainWindowView view;
    zorva::MainWindowModel model(zorva::Dictionary(zorva::Dictionary::pathBeside("/proc/self/exe")),
                                 random, view);
    view.attach(model);
    view.placeOnScreen();
    view.show();
    view.activateWindow();
    return QApplication::exec();
}
