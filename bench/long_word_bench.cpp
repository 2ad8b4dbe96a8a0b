// A slot of a million letters on the real window: the time from the input (a right press, a
// typed letter) to the board painted again, or to the end-of-game box painted. Run it in a
// Release build under an X server (xvfb-run -a build/bench/zorva_long_word_bench); with
// QT_QPA_PLATFORM=offscreen it measures the same work without the server's part.
#include "game/random_source.h"
#include "ui/main_window.h"
#include "ui/qt/main_window_view.h"
#include "wordlist/dictionary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace zorva;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLetters = 1'000'000;

// The draw always reaches slot 1 of the first line.
class FirstSlot final : public RandomSource {
public:
    std::uint64_t below(std::uint64_t) override { return 1; }
};

// " 10," then Q, a million letters less two of U, Z, and nine empty slots.
std::filesystem::path longWordList()
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("zorva-long-word-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "dico.txt";
    std::ofstream out(path, std::ios::binary);
    out << " 10,Q" << std::string(kLetters - 2, 'U') << "Z,,,,,,,,,,\r\n";
    return path;
}

// Closes each message box once it has been painted, noting when that was.
class BoxCloser : public QObject {
public:
    Clock::time_point paintedAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Paint && box->property("measured").isNull()) {
            box->setProperty("measured", true);
            paintedAt = Clock::now();
            QTimer::singleShot(0, box, &QDialog::accept);
        }
        return false;
    }
};

struct Window {
    Window() : path(longWordList()), model(Dictionary(path), random, view)
    {
        QApplication::instance()->installEventFilter(&closer);
        view.attach(model);
        view.show();
        view.activateWindow();
        model.onActivated();
        settle();
    }
    ~Window() { std::filesystem::remove_all(path.parent_path()); }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    void rightPress()
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(480, 150), QPointF(480, 150),
                          Qt::RightButton, Qt::RightButton, {});
        QApplication::sendEvent(view.board(), &press);
    }

    void type(char letter)
    {
        const auto key = static_cast<int>(Qt::Key_A + (letter - 'a'));
        QKeyEvent press(QEvent::KeyPress, key, {}, QString(QLatin1Char(letter)));
        QApplication::sendEvent(view.board(), &press);
    }

    // Back to no game: ten misses lose it, whatever stands.
    void endGame()
    {
        for (const char letter : std::string("abcdefghij"))
            if (!model.isNewGameEnabled() && model.isLetterAvailable(letter - 'a'))
                type(letter);
        settle();
    }

    std::filesystem::path path;
    FirstSlot random;
    qt::MainWindowView view;
    MainWindowModel model;
    BoxCloser closer;
};

// Made in main, after the application and before the benchmarks, and gone before the
// application goes.
Window* theWindow = nullptr;

Window& window()
{
    return *theWindow;
}

// The right press that starts the game, to the board painted with its mask.
void BM_NewGame(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state) {
        w.endGame();
        const auto start = Clock::now();
        w.rightPress();
        w.view.board()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (w.model.wordCaption().size() != kLetters)
            state.SkipWithError("no game of the long word");
    }
}
BENCHMARK(BM_NewGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One letter typed in a fresh game, to the board painted again.
void timeLetter(benchmark::State& state, char letter)
{
    Window& w = window();
    for (auto _ : state) {
        w.endGame();
        w.rightPress();
        Window::settle();
        const auto start = Clock::now();
        w.type(letter);
        w.view.board()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// A letter that stands at 999,998 places, to the board painted with them revealed.
void BM_LetterEverywhere(benchmark::State& state)
{
    timeLetter(state, 'u');
}
BENCHMARK(BM_LetterEverywhere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A letter that is not in the word.
void BM_Miss(benchmark::State& state)
{
    timeLetter(state, 'k');
}
BENCHMARK(BM_Miss)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The winning letter, to the win box painted over the completed board.
void BM_WinningLetterToTheBox(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state) {
        w.endGame();
        w.rightPress();
        w.type('q');
        w.type('u');
        Window::settle();
        w.closer.paintedAt = {};
        const auto start = Clock::now();
        w.type('z');
        if (w.closer.paintedAt == Clock::time_point{}) {
            state.SkipWithError("no box was painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(w.closer.paintedAt - start).count());
    }
}
BENCHMARK(BM_WinningLetterToTheBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Window w;
    theWindow = &w;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
