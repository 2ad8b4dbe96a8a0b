// The main window's input as the platform hands it over: each mouse button in each state of the
// window, keys held down with auto-repeat while a box waits for them, and the window's place on
// screens of several shapes.
#include "window_fixture.h"

#include <QTest>

namespace zorva::qt {
namespace {

using testing::aBoxShows;
using testing::MessageCatcher;
using testing::sendScanned;
using testing::WindowTest;

const std::string kHint = "PAS SI VITE...|Cliquez le bouton droit\npour jouer.\n";

class WindowInputTest : public WindowTest {
protected:
    // Ends a game of ZORVA in progress, and forgets its box.
    void endTheGame(MessageCatcher& catcher)
    {
        for (const char32_t c : U"zorva")
            if (c && !model.isNewGameEnabled() &&
                model.isLetterAvailable(static_cast<int>(c - U'a')))
                model.onKeyTyped(c);
        catcher.seen.clear();
    }
};

// Each button pressed at each kind of place, in each state: with no game a left press on the
// window's surface gives the hint and a right press a game, a middle or another button nothing;
// during a game no press does anything; while a box stands the window takes no press at all, as
// the platform hands it over or straight to the board. A label keeps its presses, and a left
// click on a letter proposes it.
TEST_F(WindowInputTest, EachButtonInEachState)
{
    enum class State { NoGame, Game, BoxOpen, BoxOpenStraightToTheBoard };
    struct Press {
        const char* name;
        std::vector<Qt::MouseButton> buttons; // pressed in turn, each held until all are
    };
    const std::vector<Press> presses{
        {"left", {Qt::LeftButton}},
        {"middle", {Qt::MiddleButton}},
        {"right", {Qt::RightButton}},
        {"back", {Qt::BackButton}},
        {"left, then right with left held", {Qt::LeftButton, Qt::RightButton}},
        {"right, then left with right held", {Qt::RightButton, Qt::LeftButton}},
        {"middle, then right with middle held", {Qt::MiddleButton, Qt::RightButton}},
    };
    struct Place {
        const char* name;
        QPoint at;    // in the client area
        bool surface; // the window's own surface; else a label
        bool letter;  // the letter E
    };
    Board* board = view.board();
    const std::vector<Place> places{
        {"the background", {392, 100}, true, false},
        {"the letter frame", {9, 100}, true, false},
        {"the gallows", {464, 88}, true, false},
        {"the letter E", board->letter(4)->geometry().center(), false, true},
        {"the mask", board->mask()->geometry().center(), false, false},
        {"the credit", {100, 193}, false, false},
    };
    const std::string guessHint = "PAS SI VITE...|Cliquez sur MOT du menu \npour jouer.\n";
    struct Outcome {
        std::vector<std::string> boxes;
        bool game = false;       // a game started
        bool letterUsed = false; // E proposed
    };
    const auto expected = [&](const Press& p, State state, const Place& place) {
        Outcome o;
        if (state == State::BoxOpen || state == State::BoxOpenStraightToTheBoard)
            return o;
        if (place.letter && p.buttons == std::vector<Qt::MouseButton>{Qt::LeftButton}) {
            if (state == State::NoGame)
                o.boxes.push_back(guessHint);
            o.letterUsed = state == State::Game;
        }
        if (state != State::NoGame || !place.surface)
            return o;
        for (const Qt::MouseButton b : p.buttons) {
            if (o.game)
                break; // the first press started a game: the next does nothing
            if (b == Qt::LeftButton)
                o.boxes.push_back(kHint);
            o.game = b == Qt::RightButton;
        }
        return o;
    };

    QWindow* window = view.windowHandle();
    for (const State state :
         {State::NoGame, State::Game, State::BoxOpen, State::BoxOpenStraightToTheBoard}) {
        for (const Place& place : places) {
            for (const Press& p : presses) {
                const std::string name =
                    std::string(p.name) + " on " + place.name +
                    (state == State::NoGame    ? " with no game"
                     : state == State::Game    ? " during a game"
                     : state == State::BoxOpen ? " while a box stands"
                                               : " while a box stands, straight to the board");
                MessageCatcher catcher;
                const auto press = [&] {
                    if (state == State::BoxOpenStraightToTheBoard) {
                        QWidget* to = board->childAt(place.at) ? board->childAt(place.at) : board;
                        const QPoint at = to->mapFrom(board, place.at);
                        for (const Qt::MouseButton b : p.buttons)
                            QTest::mousePress(to, b, {}, at);
                        for (const Qt::MouseButton b : p.buttons)
                            QTest::mouseRelease(to, b, {}, at);
                        return;
                    }
                    const QPoint at = board->mapTo(&view, place.at);
                    for (const Qt::MouseButton b : p.buttons)
                        QTest::mousePress(window, b, {}, at);
                    for (const Qt::MouseButton b : p.buttons)
                        QTest::mouseRelease(window, b, {}, at);
                };
                if (state == State::Game) {
                    model.onMenu(MenuItem::NewWord);
                    model.onKeyTyped(U'o'); // a new game would make it available again
                }
                ASSERT_EQ(model.isNewGameEnabled(), state != State::Game) << name;
                if (state == State::NoGame || state == State::Game) {
                    press();
                } else {
                    // The hint box of a left press on the background; the row, while it stands.
                    bool pressed = false;
                    catcher.onBox = [&] {
                        if (!pressed) {
                            pressed = true;
                            press();
                        }
                    };
                    QTest::mouseClick(window, Qt::LeftButton, {},
                                      board->mapTo(&view, QPoint(392, 100)));
                    ASSERT_TRUE(pressed) << name;
                    ASSERT_EQ(catcher.seen, std::vector<std::string>{kHint}) << name;
                    catcher.seen.clear();
                }
                const Outcome o = expected(p, state, place);
                EXPECT_EQ(catcher.seen, o.boxes) << name;
                if (state == State::Game) {
                    EXPECT_FALSE(model.isLetterAvailable(14)) << name << ": another game began";
                } else {
                    EXPECT_EQ(!model.isNewGameEnabled(), o.game) << name;
                }
                EXPECT_EQ(!model.isLetterAvailable(4), o.letterUsed) << name;
                endTheGame(catcher);
            }
        }
    }
}

// A box asked for while keys are down waits for them to be up, with a screen reader listening.
// Auto-repeat gives a key held down as releases and presses marked repeated: those keep the key
// down, and a key known only by its repeats (held since before the window had the keyboard) is
// not waited for.
TEST_F(WindowInputTest, KeysHeldDownWithAutoRepeat)
{
    struct Key {
        QEvent::Type type;
        char letter;
        bool repeated;
    };
    const auto press = [](char c, bool repeated = false) {
        return Key{QEvent::KeyPress, c, repeated};
    };
    const auto release = [](char c, bool repeated = false) {
        return Key{QEvent::KeyRelease, c, repeated};
    };
    struct Row {
        const char* name;
        std::vector<Key> before; // before the winning key's press
        std::vector<Key> during; // the box waits meanwhile
        int shownAfter;          // how many of those the box waits for
    };
    const std::vector<Row> rows{
        {"the winning key released", {}, {release('b')}, 1},
        {"the winning key held, repeating, then released",
         {},
         {release('b', true), press('b', true), release('b', true), press('b', true), release('b')},
         5},
        {"a key held since before the window had the keyboard: repeats only",
         {press('x', true), release('x', true), press('x', true)},
         {release('b')},
         1},
        {"a key held with the winning one, the winning one repeating",
         {press('x')},
         {release('b', true), press('b', true), release('b'), release('x')},
         4},
        {"a key pressed, repeated and released before the winning one",
         {press('x'), release('x', true), press('x', true), release('x')},
         {release('b')},
         1},
    };
    view.screenReaderListens = [] { return true; };
    QWidget* board = view.board();
    const auto send = [&](const Key& k) {
        const QChar c(QLatin1Char(k.letter));
        sendScanned(board, k.type, static_cast<Qt::Key>(Qt::Key_A + (k.letter - 'a')),
                    static_cast<quint32>(30 + (k.letter - 'a')), QString(c), k.repeated);
    };
    // Steps with nothing to send after the row's keys: a box still waiting then waits for its
    // bound, well after them.
    constexpr int kIdleSteps = 3;
    for (const Row& row : rows) {
        MessageCatcher catcher;
        startGameOf("AB");
        send(press('a'));
        send(release('a'));
        for (const Key& k : row.before)
            send(k);
        // The steps run in the box's wait, one event each; the box's showing is noted at once.
        int done = 0;
        int shownAfter = -1;
        struct ShowSpy : QObject {
            std::function<void()> shown;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched))
                    shown();
                return false;
            }
        } spy;
        spy.shown = [&] {
            if (shownAfter < 0)
                shownAfter = done;
        };
        qApp->installEventFilter(&spy);
        QObject steps; // the row's steps end with it
        std::function<void()> step = [&] {
            if (shownAfter >= 0 || done == static_cast<int>(row.during.size()) + kIdleSteps)
                return;
            if (done < static_cast<int>(row.during.size()))
                send(row.during[static_cast<std::size_t>(done)]);
            ++done;
            QTimer::singleShot(20, &steps, step);
        };
        QTimer::singleShot(20, &steps, step);
        send(press('b')); // the winning letter
        qApp->removeEventFilter(&spy);
        EXPECT_EQ(shownAfter, row.shownAfter) << row.name;
        EXPECT_EQ(catcher.seen,
                  std::vector<std::string>{"LE JEU DU ZORVA|Mot : AB\n\n    BRAVO !\n"})
            << row.name;
        // Every key is up now: a box asked for at once shows at once.
        bool waited = true;
        QTimer::singleShot(0, [&] { waited = !aBoxShows(); });
        QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(392, 100));
        EXPECT_FALSE(waited) << row.name;
    }
}

// The window's place on screens of several shapes, at their places on the desktop: centred
// across, a third of the free height above it, negative on a screen smaller than the window.
TEST_F(WindowInputTest, PlacedOnScreensOfSeveralShapes)
{
    struct Screen {
        const char* name;
        QRect geometry;
    };
    const std::vector<Screen> screens{
        {"wide", {0, 0, 1920, 1080}},
        {"tall", {0, 0, 1080, 1920}},
        {"square", {0, 0, 1024, 1024}},
        {"smaller than the window", {0, 0, 400, 200}},
        {"the second of two, on the right", {1920, 0, 1280, 1024}},
        {"the second of two, below", {0, 1080, 1366, 768}},
        {"left of the first", {-1280, -200, 1280, 1024}},
    };
    for (const Screen& s : screens) {
        view.screenGeometry = [&] { return s.geometry; };
        view.placeOnScreen();
        const QRect outer = view.frameGeometry();
        const QRect& screen = s.geometry;
        const QPoint expected(screen.left() + qRound((screen.width() - outer.width()) / 2.0),
                              screen.top() + qRound((screen.height() - outer.height()) / 3.0));
        EXPECT_EQ(outer.topLeft(), expected) << s.name;
        // As much free space left as right, and twice as much below as above.
        EXPECT_NEAR(outer.left() - screen.left(), screen.right() - outer.right(), 1) << s.name;
        EXPECT_NEAR(2 * (outer.top() - screen.top()), screen.bottom() - outer.bottom(), 2)
            << s.name;
    }
}

} // namespace
} // namespace zorva::qt
