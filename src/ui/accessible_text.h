// What a screen reader says of the main window and of the word-entry dialog: the letters as
// buttons, the masked word as letters and blanks, the errors counted as a French speaker counts
// them, and the board's own description, which leads with the news of the last move. The secret
// word never reaches these texts: they are built from what the screen shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva {

/// The board's accessible name: the game's.
std::string_view spokenBoardName();

/// "Lettre A": letter k as a button.
std::string spokenLetter(int k);

/// The mask read out: " Z _ _" gives "Z, blanc, blanc"; an empty mask gives "aucun mot".
std::string spokenMask(std::string_view mask);

/// "0 erreur sur 10", "1 erreur sur 10", "2 erreurs sur 10".
std::string spokenErrors(int errors);

/// "Potence : " and the errors, N counting the strokes drawn and a red head.
std::string spokenGallows(int errors);

/// The letters proposed, given in alphabetical order: "Aucune lettre proposée.",
/// "Lettre proposée : E." or "Lettres proposées : A, P, Z."
std::string spokenUsedLetters(std::string_view letters);

/// The name of the word-entry dialog's text box, after the dialog's caption: "Mot à supprimer"
/// for a deletion, "Mot à ajouter" otherwise.
std::string spokenWordBox(std::string_view caption);

/// What the last event did that a player who cannot see the board must hear.
enum class Happening {
    Nothing,
    NewGame,     ///< a game started
    Hit,         ///< the letter is in the word
    Miss,        ///< the letter is not in the word
    AlreadyUsed, ///< the letter was proposed earlier in this game
};

/// What the board shows, as far as a screen reader tells it.
struct BoardFacts {
    bool inGame = false;
    std::string_view mask; ///< as shown: " _ E _"; empty before the first game
    std::size_t wordLength = 0;
    int errors = 0;               ///< as the gallows shows them
    std::string_view usedLetters; ///< in alphabetical order
};

struct SpokenBoard {
    /// Said at once after the event ("E : oui. Mot : blanc, E."); empty when there is nothing new.
    std::string news;
    /// The whole state, as where-am-I reads it.
    std::string state;
    /// The news, then what of the state it did not say: one text that tells both.
    std::string newsThenState;
};

/// The board told after an event about letter (a capital; unused for a new game).
SpokenBoard spokenBoard(const BoardFacts& facts, Happening happening, char letter);

} // namespace zorva
