// What a screen reader says and a braille display shows of the main window and of the word-entry
// dialog: the letters as buttons, the masked word as letters and blanks, the errors counted as a
// French speaker counts them, the board's state and the news of each move. The secret word never
// reaches these texts: they are built from what the screen shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva {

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
    NoLetter,    ///< a key that types no lower-case letter
    CapsLock,    ///< Caps Lock turned on, or a capital typed without Shift
    GameGoesOn,  ///< a new game asked for while one is in progress
};

/// What the board shows, as far as a screen reader tells it.
struct BoardFacts {
    bool inGame = false;
    std::string_view mask; ///< as shown: " _ E _"; empty before the first game
    std::size_t wordLength = 0;
    int errors = 0;          ///< as the gallows shows them
    std::string usedLetters; ///< in alphabetical order
};

/// The board's state: "2 erreurs sur 10. Mot : P, blanc. Lettres proposées : A, P, Z.", or how
/// to start a game when none is in progress. What changes at each move comes first: a braille
/// display of 40 cells shows it without panning.
std::string spokenState(const BoardFacts& facts);

/// The board's accessible name, which a screen reader reads on focus and where-am-I and a braille
/// display shows at rest: the state, then the game's name.
std::string spokenBoard(const BoardFacts& facts);

/// What a move did, said at once: "E : oui. Mot : blanc, E.", "A : non. 1 erreur sur 10.",
/// "E : déjà proposée.", "Nouveau mot de 6 lettres. Mot : blanc, ...", what to do after a key
/// that proposes no letter; empty for Nothing. letter is the capital proposed (unused for a new
/// game and the keys).
std::string spokenNews(const BoardFacts& facts, Happening happening, char letter);

/// What to do after a key that types no lower-case letter, with Caps Lock on or not.
std::string spokenKeyHint(bool capsLock);

/// The word box after a refused key: the letters it erased, in capitals ("Lettre effacée :
/// B."), or what to do when it erased none; with Caps Lock on, how to type again.
std::string spokenErased(std::string_view erased, bool capsLock);

/// The word box after a letter it has no room for: "15 lettres au plus.".
std::string spokenBoxFull();

/// The word-list change just made: "LOUP ajouté." or "LOUP supprimé.".
std::string spokenListChange(std::string_view word, bool added);

} // namespace zorva
