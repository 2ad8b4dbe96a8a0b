#include "ui/main_window.h"

#include "display/messages.h"
#include "game/guess.h"
#include "game/new_game.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

namespace zorva {

MainWindowModel::MainWindowModel(Dictionary dictionary, RandomSource& random, Shell& shell)
    : m_dictionary(std::move(dictionary)), m_random(random), m_shell(shell)
{
    m_letterAvailable.fill(true);
    m_strokeColours.fill(kErased);
}

Position MainWindowModel::placement(double screenWidth, double screenHeight, double outerWidth,
                                    double outerHeight)
{
    // Centred across; a third of the free height above, two thirds below.
    return {(screenWidth - outerWidth) / 2, (screenHeight - outerHeight) / 3};
}

int MainWindowModel::gallowsErrors() const
{
    int errors = m_headColour == kLostHead ? 1 : 0;
    for (const Colour colour : m_strokeColours)
        errors += colour == kDrawn ? 1 : 0;
    return errors;
}

void MainWindowModel::onActivated()
{
    m_slotCount = m_dictionary.slotCount();
}

void MainWindowModel::publish()
{
    if (!m_stale)
        return;
    m_stale = false;
    m_shell.changed();
}

void MainWindowModel::onKeyTyped(char32_t c, KeyModifiers held)
{
    if (held.makeCommand())
        return;
    handle([&] {
        if (c < U'a' || c > U'z') {
            m_shell.beep();
            // A capital typed without Shift: Caps Lock is on.
            const bool capsLock = c >= U'A' && c <= U'Z' && !held.shift;
            return news(capsLock ? Happening::CapsLock : Happening::NoLetter);
        }
        const int k = static_cast<int>(c - U'a');
        if (!isLetterAvailable(k)) {
            m_shell.beep();
            return news(Happening::AlreadyUsed, k);
        }
        return news(guess(k), k);
    });
}

void MainWindowModel::onCapsLockOn()
{
    finish(news(Happening::CapsLock));
}

void MainWindowModel::onMousePress(MouseButton button)
{
    handle([&] {
        // During a game no press does anything.
        if (!isNewGameEnabled())
            return std::string();
        Happening happening = Happening::Nothing;
        if (button == MouseButton::Left)
            showMessage(messages::kNotYetTitle, messages::kNotYetPress, MessageIcon::Information);
        else if (button == MouseButton::Right)
            happening = startGame();
        return news(happening);
    });
}

void MainWindowModel::onLetterClicked(int k)
{
    handle([&] {
        if (k < 0 || k >= kLetterCount)
            return std::string();
        // A used label takes no clicks: only its press action for assistive technology gets here.
        if (!isLetterAvailable(k))
            return news(Happening::AlreadyUsed, k);
        return news(guess(k), k);
    });
}

void MainWindowModel::onMenu(MenuItem item)
{
    // Quitting ends the program whatever is in progress.
    if (item == MenuItem::Quit) {
        m_shell.quit();
        return;
    }
    handle([&] {
        switch (item) {
        case MenuItem::NewWord:
            // Chosen while disabled: only its access key, which a screen reader user hears
            // answered.
            return news(m_newGameEnabled ? startGame() : Happening::GameGoesOn);
        case MenuItem::AddWord:
            return listChange(addWord(m_dictionary, *this), true);
        case MenuItem::DeleteWord:
            return listChange(deleteWord(m_dictionary, *this), false);
        case MenuItem::Quit:
            break;
        }
        return std::string();
    });
}

void MainWindowModel::handle(const std::function<std::string()>& event)
{
    // One event at a time. An event that arrives while another waits in a box of its own (a
    // screen reader's press, queued, run by the box's event loop) is dropped, as a click on the
    // window is while a box is up: the game would otherwise move on under its end box.
    if (m_handling)
        return;
    struct Handling {
        bool& flag;
        explicit Handling(bool& f) : flag(f) { flag = true; }
        ~Handling() { flag = false; }
    } handling(m_handling);
    const std::string told = event();
    finish(told);
}

Happening MainWindowModel::startGame()
{
    newGame(m_game, *this, m_dictionary, m_random);
    return m_wordCaption.empty() ? Happening::Nothing : Happening::NewGame;
}

Happening MainWindowModel::guess(int k)
{
    const std::size_t found = m_game.foundCount;
    const int misses = m_game.missCount;
    guessLetter(m_game, k, *this);
    // Counts that did not grow: no game (the hint box), or a guess that ended the game, whose
    // reset brought them back to 0 (the end box tells the end).
    if (m_game.foundCount > found)
        return Happening::Hit;
    return m_game.missCount > misses ? Happening::Miss : Happening::Nothing;
}

void MainWindowModel::finish(std::string_view told)
{
    publish();
    m_shell.eventHandled(told);
}

std::string MainWindowModel::news(Happening happening, int letter) const
{
    return spokenNews(facts(), happening, static_cast<char>('A' + letter));
}

std::string MainWindowModel::listChange(CommandOutcome outcome, bool added) const
{
    return outcome == CommandOutcome::Changed ? spokenListChange(m_enteredWord, added)
                                              : std::string();
}

BoardFacts MainWindowModel::facts() const
{
    BoardFacts facts{!m_wordCaption.empty(), m_maskCaption, m_game.wordLength, gallowsErrors(), {}};
    for (int k = 0; k < kLetterCount; ++k) {
        if (!isLetterAvailable(k))
            facts.usedLetters += static_cast<char>('A' + k);
    }
    return facts;
}

void MainWindowModel::onClosed()
{
    m_shell.quit();
}

void MainWindowModel::setWordCaption(std::string caption)
{
    // Nothing to draw: the caption is never shown.
    m_wordCaption = std::move(caption);
}

std::string MainWindowModel::letterCaption(int k) const
{
    return std::string(1, static_cast<char>('A' + k));
}

void MainWindowModel::setLetterAvailable(int k, bool available)
{
    m_letterAvailable.at(static_cast<std::size_t>(k)) = available;
    touch();
}

bool MainWindowModel::isLetterAvailable(int k) const
{
    return m_letterAvailable.at(static_cast<std::size_t>(k));
}

void MainWindowModel::setMaskCaption(std::string caption)
{
    m_maskCaption = std::move(caption);
    touch();
}

void MainWindowModel::setStrokeColour(int k, Colour colour)
{
    m_strokeColours.at(static_cast<std::size_t>(k)) = colour;
    touch();
}

void MainWindowModel::setHeadColour(Colour colour)
{
    m_headColour = colour;
    touch();
}

void MainWindowModel::setNewGameEnabled(bool enabled)
{
    m_newGameEnabled = enabled;
    touch();
}

void MainWindowModel::beep()
{
    m_shell.beep();
}

void MainWindowModel::showMessage(std::string_view title, std::string_view text, MessageIcon icon)
{
    // The box stands over an up-to-date board: the completed word, the red head.
    publish();
    m_shell.showMessage(title, text, icon);
}

std::string MainWindowModel::askWord(std::string_view caption)
{
    publish();
    WordDialogModel dialog{std::string(caption), m_shell.frameInTwips()};
    m_shell.runWordDialog(dialog);
    // A dialog that went away without OK, Enter or ANNULER counts as cancelled.
    if (!dialog.isClosed())
        dialog.cancel();
    m_enteredWord = dialog.enteredWord();
    return m_enteredWord;
}

} // namespace zorva
