// The main window's model: the state of every element, the display operations that the game and
// the word-list commands use, and the routing of the window's events. A view draws it and feeds
// it events; it decides nothing about the game itself.
#pragma once

#include "display/display_operations.h"
#include "game/game_state.h"
#include "game/random_source.h"
#include "ui/accessible_text.h"
#include "ui/keys.h"
#include "ui/word_dialog.h"
#include "wordlist/dictionary.h"
#include "wordlist/word_commands.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zorva {

enum class MenuItem { NewWord, AddWord, DeleteWord, Quit };
enum class MouseButton { Left, Right, Middle, Other };

/// What the model needs from the platform that shows it: the view on screen, or a test's fake.
class Shell {
public:
    virtual ~Shell() = default;
    /// Some element's state changed: draw the model again. Called at most once per handled
    /// event, and before any modal box or dialog shows.
    virtual void changed() = 0;
    virtual void beep() = 0;
    virtual void showMessage(std::string_view title, std::string_view text, MessageIcon icon) = 0;
    /// Shows the word-entry dialog modally; returns once the dialog model is confirmed or
    /// cancelled.
    virtual void runWordDialog(WordDialogModel& dialog) = 0;
    /// Where the main window stands now, in twips, frame included.
    virtual WindowGeometry frameInTwips() const = 0;
    /// An event has been handled to its end (after its last changed()): news is what a player
    /// who cannot see the board must hear at once, empty when there is nothing new.
    virtual void eventHandled(std::string_view news) = 0;
    /// Ends the program at once.
    virtual void quit() = 0;
};

struct Position {
    double left = 0;
    double top = 0;
};

class MainWindowModel final : public DisplayOperations {
public:
    MainWindowModel(Dictionary dictionary, RandomSource& random, Shell& shell);

    // Events from the view.

    /// Start-up: where the window goes on a screen of this size, given its outer size (twips).
    static Position placement(double screenWidth, double screenHeight, double outerWidth,
                              double outerHeight);
    /// The window became the program's active window: the slot count is read again.
    void onActivated();
    /// A character typed while the window is active, with the modifiers held; a chord with Alt,
    /// Ctrl or Meta is no typed character and does nothing.
    void onKeyTyped(char32_t c, KeyModifiers held = {});
    /// A mouse button pressed on the window's own surface (not on a label).
    void onMousePress(MouseButton button);
    /// Caps Lock turned on: a player who cannot see the board hears how to type letters.
    void onCapsLockOn();
    /// A click on letter label k.
    void onLetterClicked(int k);
    void onMenu(MenuItem item);
    /// The window system closed the window.
    void onClosed();

    // State for the view.

    const std::string& maskCaption() const noexcept { return m_maskCaption; }
    Colour strokeColour(int k) const { return m_strokeColours.at(static_cast<std::size_t>(k)); }
    Colour headColour() const noexcept { return m_headColour; }
    /// Errors the gallows shows: strokes drawn, and the head when it is red.
    int gallowsErrors() const;
    std::int32_t slotCount() const noexcept { return m_slotCount; }
    const GameState& game() const noexcept { return m_game; }
    bool isNewGameEnabled() const noexcept { return m_newGameEnabled; }
    /// The board's accessible name: its state, built from what the screen shows, never from the
    /// secret word.
    std::string spokenBoard() const { return zorva::spokenBoard(facts()); }

    // Display operations.

    std::string wordCaption() const override { return m_wordCaption; }
    void setWordCaption(std::string caption) override;
    std::string letterCaption(int k) const override;
    void setLetterAvailable(int k, bool available) override;
    bool isLetterAvailable(int k) const override;
    void setMaskCaption(std::string caption) override;
    void setStrokeColour(int k, Colour colour) override;
    void setHeadColour(Colour colour) override;
    void setNewGameEnabled(bool enabled) override;
    void beep() override;
    void showMessage(std::string_view title, std::string_view text, MessageIcon icon) override;
    std::string askWord(std::string_view caption) override;

private:
    /// Some element changed since the view last drew the model.
    void touch() noexcept { m_stale = true; }
    /// Brings the view up to date once, if anything changed: at the end of each event and
    /// before any modal box or dialog.
    void publish();
    /// Runs one of the window's events to its end, unless another is still being handled; event
    /// returns the news it tells.
    void handle(const std::function<std::string()>& event);
    /// Ends an event: the view is brought up to date, then told the event's news, if any.
    void finish(std::string_view told = {});
    /// The news of a move, said of the board as it now stands.
    std::string news(Happening happening, int letter = 0) const;
    /// What a word-list command did, when it changed the list: "LOUP ajouté.".
    std::string listChange(CommandOutcome outcome, bool added) const;
    /// Guesses letter k: what the guess did, Nothing when no game went on after it (none was in
    /// progress, or the end box has told the end).
    Happening guess(int k);
    /// A new game, for callers that found none in progress: NewGame when one started.
    Happening startGame();
    /// What the board shows, as a screen reader tells it.
    BoardFacts facts() const;

    Dictionary m_dictionary;
    RandomSource& m_random;
    Shell& m_shell;

    GameState m_game;
    std::int32_t m_slotCount = 0;

    // The word while a game is in progress. It lives here only: no view shows it.
    std::string m_wordCaption;
    std::string m_maskCaption; // the masked word, as shown
    std::string m_enteredWord; // the last word confirmed in the word-entry dialog
    std::array<bool, kLetterCount> m_letterAvailable{};
    std::array<Colour, kStrokeCount> m_strokeColours{};
    Colour m_headColour = kErased;
    bool m_newGameEnabled = true;
    bool m_stale = false;
    bool m_handling = false; // an event is being handled, maybe waiting in a box
};

} // namespace zorva
