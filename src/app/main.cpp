// Starts zorva: with no argument, the game's window over its word list (beside the program,
// else the player's own); with arguments, the command line, which never creates a Qt object.
#include "cli/command_line.h"
#include "game/random_source.h"
#include "ui/main_window.h"
#include "ui/qt/icon.h"
#include "ui/qt/main_window_view.h"
#include "wordlist/dictionary.h"
#include "wordlist/ending_signals.h"
#include "wordlist/list_location.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>

namespace {

zorva::Dictionary gameList()
{
    return zorva::Dictionary(
        [] { return zorva::locateList("/proc/self/exe", zorva::ListEnvironment::current()); });
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A window can open: an X or Wayland display is named, or the toolkit was told where to draw.
bool hasDisplay()
{
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread: a Ctrl-C, kill or logout during a write of the list waits for its end.
    zorva::holdEndingSignalsDuringWrites();
    std::optional<std::filesystem::path> dico;
    if (argc > 1) {
        // Kept in step with C's stdio, std::cin takes a read that fails (a closed standard input,
        // a folder) for the end of the input: an import would go on with nothing.
        std::ios_base::sync_with_stdio(false);
        const auto dispatch =
            zorva::cli::runCommandLine(argc, argv, gameList, std::cin, std::cout, std::cerr);
        if (dispatch.exitStatus)
            return *dispatch.exitStatus;
        dico = dispatch.dico;
    }

    // Without a screen to show it on, the toolkit would abort in English.
    if (!hasDisplay()) {
        std::cerr << "zorva: aucun écran où ouvrir la fenêtre du jeu (DISPLAY n'est pas défini)\n";
        return zorva::cli::kFailure;
    }

    // The game takes no option, not even Qt's own: the toolkit sees the program's name only.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("zorva"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zorva.Zorva"));
    QApplication::setWindowIcon(zorva::qt::appIcon());

    zorva::SystemRandom random;
    zorva::qt::MainWindowView view;
    zorva::MainWindowModel model(dico ? zorva::Dictionary(*dico) : gameList(), random, view);
    view.attach(model);
    view.placeOnScreen();
    view.show();
    view.activateWindow();
    return QApplication::exec();
}
