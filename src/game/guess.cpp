#include "game/guess.h"

#include "game/characters.h"
#include "display/messages.h"

#include <string>

namespace zorva {
namespace {

void resetAfterGame(GameState& game, DisplayOperations& display)
{
    game.missCount = 0;
    game.foundCount = 0;
    display.setWordCaption({});
    for (int k = 0; k < kLetterCount; ++k)
        display.setLetterAvailable(k, true);
    display.setNewGameEnabled(true);
}

void lose(GameState& game, DisplayOperations& display)
{
    display.setHeadColour(kLostHead);
    display.showMessage(messages::kGameTitle, messages::aboutWord(game.secretWord, messages::kLost),
                        MessageIcon::Critical);
    resetAfterGame(game, display);
}

bool anyLetterAvailable(const DisplayOperations& display)
{
    for (int k = 0; k < kLetterCount; ++k) {
        if (display.isLetterAvailable(k))
            return true;
    }
    return false;
}

} // namespace

void guessLetter(GameState& game, int index, DisplayOperations& display)
{
    if (display.wordCaption().empty()) {
        display.showMessage(messages::kNotYetTitle, messages::kNotYetGuess,
                            MessageIcon::Information);
        return;
    }
    display.beep();
    display.setLetterAvailable(index, false);
    const std::string letter = display.letterCaption(index);

    const auto characters = charactersOf(game.secretWord);
    std::size_t letterPos = 0; // 1-based position of the letter's first occurrence, 0 for none
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == letter) {
            letterPos = i + 1;
            break;
        }
    }

    if (letterPos == 0) {
        if (game.missCount == kStrokeCount) {
            lose(game, display);
            return;
        }
        display.setStrokeColour(game.missCount, kDrawn);
        ++game.missCount;
    } else {
        // Every position holding the letter is revealed by this one guess.
        for (std::size_t i = letterPos - 1; i < characters.size(); ++i) {
            if (characters[i] == letter) {
                game.maskedWord.replace(2 * i + 1, 1, letter);
                ++game.foundCount;
            }
        }
        display.setMaskCaption(game.maskedWord);
    }

    if (game.foundCount == game.wordLength) {
        display.showMessage(messages::kGameTitle,
                            messages::aboutWord(game.secretWord, messages::kWon),
                            MessageIcon::Information);
        resetAfterGame(game, display);
    } else if (!anyLetterAvailable(display)) {
        // A word with characters no guess can reveal: with every letter used, it can no longer be
        // won, so it ends as lost rather than leaving the window stuck in a game.
        lose(game, display);
    }
}

} // namespace zorva
