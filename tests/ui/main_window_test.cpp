// The main window model: start-up placement, key and mouse routing, menu commands.
#include "support.h"
#include "ui/main_window.h"

namespace zorva {
namespace {

using testing::crlf;
using testing::Message;
using testing::ScriptedRandom;
using testing::TempDir;
using testing::writeFile;

// A shell without a screen: records what reaches the player and answers the dialog.
class FakeShell : public Shell {
public:
    void changed() override { ++changes; }
    void beep() override { ++beeps; }
    void showMessage(std::string_view title, std::string_view text, MessageIcon icon) override
    {
        messages.push_back({std::string(title), std::string(text), icon});
        if (whileBoxIsUp)
            whileBoxIsUp();
    }
    void runWordDialog(WordDialogModel& dialog) override
    {
        dialogs.push_back(dialog.caption());
        placements.push_back({dialog.left(), dialog.top()});
        if (answer)
            dialog.confirm(*answer); // otherwise closed by the window system
    }
    WindowGeometry frameInTwips() const override { return {1500, 3000, 7800, 3900}; }
    void eventHandled(std::string_view news) override
    {
        ++events;
        if (!news.empty())
            told.emplace_back(news);
    }
    void quit() override { ++quits; }

    int changes = 0;
    int events = 0;
    std::vector<std::string> told; // the news of each event that had some
    int beeps = 0;
    int quits = 0;
    std::vector<Message> messages;
    std::vector<std::string> dialogs;
    std::vector<Position> placements;
    std::optional<std::string> answer;
    std::function<void()> whileBoxIsUp; // what reaches the model while a box stands
};

class MainWindow : public ::testing::Test {
protected:
    MainWindow() { writeFile(m_dir / "dico.txt", crlf({" 10,LAPIN,,,,,,,,,,"})); }

    TempDir m_dir;
    ScriptedRandom random{1, 1, 1, 1};
    FakeShell shell;
    MainWindowModel model{Dictionary(m_dir / "dico.txt"), random, shell};
};

TEST(Placement, CentredAcrossAndAThirdOfTheFreeHeightAbove)
{
    const Position on = MainWindowModel::placement(20000, 15000, 8000, 3000);
    EXPECT_DOUBLE_EQ(on.left, 6000);
    EXPECT_DOUBLE_EQ(on.top, 4000);
    // A screen smaller than the window leaves it off the edge.
    const Position small = MainWindowModel::placement(6000, 2400, 8000, 3000);
    EXPECT_DOUBLE_EQ(small.left, -1000);
    EXPECT_DOUBLE_EQ(small.top, -200);
}

TEST_F(MainWindow, StartsWithNoGameAndCountsSlotsOnEachActivation)
{
    EXPECT_TRUE(model.isNewGameEnabled());
    EXPECT_EQ(model.wordCaption(), "");
    EXPECT_EQ(model.slotCount(), 0);
    for (int k = 0; k < kLetterCount; ++k)
        EXPECT_TRUE(model.isLetterAvailable(k));
    model.onActivated();
    EXPECT_EQ(model.slotCount(), 10);
    writeFile(m_dir / "dico.txt", crlf({" 10,LAPIN,,,,,,,,,,", " 20,,,,,,,,,,,"}));
    model.onActivated();
    EXPECT_EQ(model.slotCount(), 20);
    std::filesystem::remove(m_dir / "dico.txt");
    model.onActivated();
    EXPECT_EQ(model.slotCount(), 0);
    EXPECT_TRUE(shell.messages.empty());
}

// Another copy of the game, or a script, changes the list while the window stays active: the
// new game draws from the list as it is then, not from the count of the last activation.
TEST_F(MainWindow, ANewGameDrawsFromTheListAsItIsNow)
{
    writeFile(m_dir / "dico.txt", crlf({" 10,AB,CD,EF,GH,IJ,KL,MN,OP,QR,ST,"}));
    model.onActivated();
    EXPECT_EQ(model.slotCount(), 10);
    // LOUP added on a new line, then the ten words deleted.
    writeFile(m_dir / "dico.txt", crlf({" 10,,,,,,,,,,,", " 20,LOUP,,,,,,,,,,"}));
    model.onMenu(MenuItem::NewWord);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(model.wordCaption(), "LOUP");
    EXPECT_EQ(model.maskCaption(), " _ _ _ _");
}

TEST_F(MainWindow, MouseRouting)
{
    model.onActivated();
    model.onMousePress(MouseButton::Middle);
    EXPECT_TRUE(shell.messages.empty());
    model.onMousePress(MouseButton::Left);
    EXPECT_EQ(shell.messages,
              (std::vector<Message>{{"PAS SI VITE...", "Cliquez le bouton droit\npour jouer.\n",
                                     MessageIcon::Information}}));
    model.onMousePress(MouseButton::Right);
    EXPECT_EQ(model.wordCaption(), "LAPIN");
    EXPECT_FALSE(model.isNewGameEnabled());
    // During a game no press does anything.
    model.onMousePress(MouseButton::Left);
    model.onMousePress(MouseButton::Right);
    EXPECT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(model.game().secretWord, "LAPIN");
}

TEST_F(MainWindow, KeyRouting)
{
    model.onActivated();
    // Outside a to z: a beep and nothing else, game or not.
    for (const char32_t c : {U'A', U'E', U'1', U' ', U'\r', U'\b', U'\x1b', U'é', U'{', U'`'})
        model.onKeyTyped(c);
    EXPECT_EQ(shell.beeps, 10);
    // A lower-case letter with no game: the game's own hint, no beep from the routing.
    model.onKeyTyped(U'e');
    EXPECT_EQ(shell.beeps, 10);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].title, "PAS SI VITE...");

    model.onMenu(MenuItem::NewWord);
    model.onKeyTyped(U'a');
    EXPECT_EQ(model.maskCaption(), " _ A _ _ _");
    EXPECT_EQ(shell.beeps, 11);
    model.onKeyTyped(U'a'); // used already: only a beep
    EXPECT_EQ(shell.beeps, 12);
    EXPECT_EQ(model.game().missCount, 0);
    model.onKeyTyped(U'z');
    EXPECT_EQ(model.strokeColour(0), kDrawn);
    for (const char32_t c : {U'l', U'p', U'i', U'n'})
        model.onKeyTyped(c);
    EXPECT_EQ(shell.messages.back().text, "Mot : LAPIN\n\n    BRAVO !\n");
    EXPECT_TRUE(model.isNewGameEnabled());
}

TEST_F(MainWindow, ClicksOnLettersAndTheMenu)
{
    model.onActivated();
    model.onMenu(MenuItem::NewWord);
    model.onLetterClicked(0);
    EXPECT_FALSE(model.isLetterAvailable(0));
    model.onLetterClicked(0); // a used label takes no clicks
    EXPECT_EQ(shell.beeps, 1);
    model.onMenu(MenuItem::NewWord); // disabled during a game
    EXPECT_EQ(random.bounds.size(), 1u);
    model.onMenu(MenuItem::Quit);
    EXPECT_EQ(shell.quits, 1);
    model.onClosed();
    EXPECT_EQ(shell.quits, 2);
}

TEST_F(MainWindow, EachMoveIsToldAndTheSecretNever)
{
    model.onActivated();
    const auto board = [&] { return model.spokenBoard(); };
    EXPECT_EQ(board(), "Aucune partie en cours. Pour jouer, choisissez Mot dans le menu (Alt+M). "
                       "LE JEU DU ZORVA");
    struct Move {
        std::function<void()> make;
        std::string told; // empty: nothing new to tell
    };
    const std::vector<Move> won{
        {[&] { model.onMenu(MenuItem::NewWord); },
         "Nouveau mot de 5 lettres. Mot : blanc, blanc, blanc, blanc, blanc."},
        {[&] { model.onKeyTyped(U'a'); }, "A : oui. Mot : blanc, A, blanc, blanc, blanc."},
        {[&] { model.onLetterClicked(25); }, "Z : non. 1 erreur sur 10."},
        {[&] { model.onKeyTyped(U'a'); }, "A : déjà proposée."},
        {[&] { model.onKeyTyped(U'a'); }, "A : déjà proposée."},   // told again, the same
        {[&] { model.onLetterClicked(0); }, "A : déjà proposée."}, // a press action
        {[&] { model.onMenu(MenuItem::NewWord); }, "Une partie est en cours."},
        // Keys that propose nothing say what to do; a capital without Shift means Caps Lock.
        {[&] { model.onKeyTyped(U'1'); }, "Tapez une lettre minuscule, de a à z."},
        {[&] { model.onKeyTyped(U'B', {.shift = true}); }, "Tapez une lettre minuscule, de a à z."},
        {[&] { model.onKeyTyped(U'B'); },
         "Verrouillage des majuscules activé : tapez les lettres en minuscules."},
        // The capitals at either end of the alphabet, and the characters just outside it.
        {[&] { model.onKeyTyped(U'A'); },
         "Verrouillage des majuscules activé : tapez les lettres en minuscules."},
        {[&] { model.onKeyTyped(U'Z'); },
         "Verrouillage des majuscules activé : tapez les lettres en minuscules."},
        {[&] { model.onKeyTyped(U'@'); }, "Tapez une lettre minuscule, de a à z."},
        {[&] { model.onKeyTyped(U'['); }, "Tapez une lettre minuscule, de a à z."},
        {[&] { model.onCapsLockOn(); },
         "Verrouillage des majuscules activé : tapez les lettres en minuscules."},
        {[&] { model.onKeyTyped(U'b', {.alt = true}); }, ""}, // a chord is no key typed
        {[&] { model.onKeyTyped(U'l'); }, "L : oui. Mot : L, A, blanc, blanc, blanc."},
        {[&] { model.onLetterClicked(15); }, "P : oui. Mot : L, A, P, blanc, blanc."},
        {[&] { model.onKeyTyped(U'i'); }, "I : oui. Mot : L, A, P, I, blanc."},
        {[&] { model.onKeyTyped(U'n'); }, ""}, // the end box tells the end
    };
    for (const Move& move : won) {
        const std::size_t before = shell.told.size();
        move.make();
        if (move.told.empty()) {
            EXPECT_EQ(shell.told.size(), before) << shell.told.back();
        } else {
            ASSERT_EQ(shell.told.size(), before + 1) << move.told;
            EXPECT_EQ(shell.told.back(), move.told);
        }
        if (!shell.messages.empty())
            break;
        EXPECT_EQ(board().find("LAPIN"), std::string::npos) << board();
        // The board's name follows each move: the errors it told start it, the word it told
        // follows them.
        const std::size_t word = move.told.find("Mot : ");
        if (word != std::string::npos) {
            EXPECT_NE(board().find(". " + move.told.substr(word)), std::string::npos) << board();
        }
        const std::size_t errors = move.told.find(" : non. ");
        if (errors != std::string::npos) {
            EXPECT_TRUE(board().starts_with(move.told.substr(errors + 8))) << board();
        }
    }
    EXPECT_EQ(shell.messages.back().text, "Mot : LAPIN\n\n    BRAVO !\n");
    EXPECT_EQ(board(), "Partie terminée. 1 erreur sur 10. Mot : L, A, P, I, N. Pour jouer, "
                       "choisissez Mot dans le menu (Alt+M). LE JEU DU ZORVA");
    for (const std::string& told : shell.told)
        EXPECT_EQ(told.find("LAPIN"), std::string::npos) << told;

    // A list without a word: the box says so, and no new game is told.
    writeFile(m_dir / "dico.txt", crlf({" 10,,,,,,,,,,,"}));
    model.onActivated();
    const std::size_t before = shell.told.size();
    model.onMenu(MenuItem::NewWord);
    EXPECT_EQ(shell.messages.back().text, "Le dictionnaire ne contient aucun mot.\n");
    EXPECT_EQ(shell.told.size(), before);
    writeFile(m_dir / "dico.txt", crlf({" 10,LAPIN,,,,,,,,,,"}));
    model.onActivated();

    // A lost game: the tenth miss is told by the box alone.
    model.onMenu(MenuItem::NewWord);
    for (const char32_t c : U"bcdefghjk")
        if (c)
            model.onKeyTyped(c);
    EXPECT_EQ(shell.told.back(), "K : non. 9 erreurs sur 10.");
    EXPECT_EQ(board(), "9 erreurs sur 10. Mot : blanc, blanc, blanc, blanc, blanc. Lettres "
                       "proposées : B, C, D, E, F, G, H, J, K. LE JEU DU ZORVA");
    const std::size_t told = shell.told.size();
    model.onKeyTyped(U'm');
    EXPECT_EQ(shell.told.size(), told);
    EXPECT_EQ(shell.messages.back().text, "Mot : LAPIN\n\n    PERDU !\n");
    EXPECT_EQ(board(), "Partie terminée. 10 erreurs sur 10. Mot : blanc, blanc, blanc, blanc, "
                       "blanc. Pour jouer, choisissez Mot dans le menu (Alt+M). LE JEU DU ZORVA");
}

// A move whose box tells what it did is not said over the box: a letter with no game (the hint
// box), the winning letter (the end box), whatever the errors before it.
TEST_F(MainWindow, AMoveThatABoxTellsIsNotSaidAgain)
{
    struct Case {
        const char* name;
        const char* before; // letters typed after a new game; null: no game
        std::function<void()> move;
        std::string box;
    };
    const std::vector<Case> cases{
        {"a letter typed with no game", nullptr, [&] { model.onKeyTyped(U'e'); },
         "Cliquez sur MOT du menu \npour jouer.\n"},
        {"a letter clicked with no game", nullptr, [&] { model.onLetterClicked(4); },
         "Cliquez sur MOT du menu \npour jouer.\n"},
        {"a win without a miss", "lapi", [&] { model.onKeyTyped(U'n'); },
         "Mot : LAPIN\n\n    BRAVO !\n"},
        {"a win after a miss", "lapiz", [&] { model.onLetterClicked(13); },
         "Mot : LAPIN\n\n    BRAVO !\n"},
    };
    model.onActivated();
    for (const Case& c : cases) {
        if (c.before) {
            model.onMenu(MenuItem::NewWord);
            for (const char* l = c.before; *l; ++l)
                model.onKeyTyped(static_cast<char32_t>(*l));
        }
        const std::size_t told = shell.told.size();
        const int events = shell.events;
        c.move();
        ASSERT_FALSE(shell.messages.empty()) << c.name;
        EXPECT_EQ(shell.messages.back().text, c.box) << c.name;
        EXPECT_EQ(shell.events, events + 1) << c.name;
        EXPECT_EQ(shell.told.size(), told) << c.name << ": " << shell.told.back();
        EXPECT_TRUE(model.isNewGameEnabled()) << c.name;
    }
}

TEST_F(MainWindow, NothingReachesTheGameWhileItsBoxStands)
{
    // A screen reader's presses are queued: one can run while the end box waits for its OK.
    model.onActivated();
    model.onMenu(MenuItem::NewWord);
    for (const char32_t c : U"lapi")
        if (c)
            model.onKeyTyped(c);
    shell.whileBoxIsUp = [&] {
        model.onLetterClicked(25);
        model.onLetterClicked(13);
        model.onKeyTyped(U'z');
        model.onMousePress(MouseButton::Right);
        model.onMenu(MenuItem::NewWord);
    };
    model.onLetterClicked(13); // N wins
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "Mot : LAPIN\n\n    BRAVO !\n");
    EXPECT_EQ(model.gallowsErrors(), 0);
    EXPECT_EQ(random.bounds.size(), 1u); // no second game either
    EXPECT_TRUE(model.isNewGameEnabled());
    EXPECT_EQ(shell.beeps, 5); // the five guesses', nothing more

    // Once the box is gone, the window answers again; Quit always does.
    shell.whileBoxIsUp = [&] { model.onMenu(MenuItem::Quit); };
    model.onMousePress(MouseButton::Left);
    EXPECT_EQ(shell.quits, 1);
    shell.whileBoxIsUp = nullptr;
    model.onMenu(MenuItem::NewWord);
    EXPECT_EQ(random.bounds.size(), 2u);
}

TEST_F(MainWindow, WordCommandsRunDuringAGameWithoutTouchingIt)
{
    model.onActivated();
    model.onMenu(MenuItem::NewWord);
    // Each change of the list is told once the dialog has closed; a refusal is told by its box.
    shell.told.clear();
    shell.answer = "loup";
    model.onMenu(MenuItem::AddWord);
    shell.answer = "loup";
    model.onMenu(MenuItem::AddWord);
    shell.answer = "lapin";
    model.onMenu(MenuItem::DeleteWord);
    shell.answer = "";
    model.onMenu(MenuItem::DeleteWord);
    EXPECT_EQ(shell.told, (std::vector<std::string>{"LOUP ajouté.", "LAPIN supprimé."}));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].title, "HO, HO !");
    EXPECT_EQ(testing::readFile(m_dir / "dico.txt"), crlf({" 10,,LOUP,,,,,,,,,"}));
    EXPECT_EQ(shell.dialogs,
              (std::vector<std::string>{"Ajout", "Ajout", "Suppression", "Suppression"}));
    // 20 twips under the main window's bottom-left corner.
    EXPECT_DOUBLE_EQ(shell.placements[0].left, 1500);
    EXPECT_DOUBLE_EQ(shell.placements[0].top, 3000 + 3900 + 20);
    // The game goes on with its word.
    EXPECT_EQ(model.wordCaption(), "LAPIN");
    EXPECT_FALSE(model.isNewGameEnabled());

    // A dialog closed through the window system is a cancellation: the older word is not
    // deleted again.
    shell.answer.reset();
    writeFile(m_dir / "dico.txt", crlf({" 10,LAPIN,,,,,,,,,,"}));
    model.onMenu(MenuItem::DeleteWord);
    EXPECT_EQ(testing::readFile(m_dir / "dico.txt"), crlf({" 10,LAPIN,,,,,,,,,,"}));
}

} // namespace
} // namespace zorva
