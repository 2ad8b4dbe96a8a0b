/*
 * Builds the French texts that a screen reader says of the board and the word-entry dialog, from
 * what the screen shows: the mask, the error count and the letters proposed. spokenState and
 * spokenNews share the same sentence builders, so errors and mask read alike in the board's name
 * and in each move's news. Nothing here keeps state; every text comes from its arguments alone.
 */
#include "ui/accessible_text.h"

#include "display/display_operations.h"
#include "display/messages.h"
#include "game/characters.h"
#include "ui/visible_text.h"

#include <algorithm>

namespace zorva {
namespace {

// Characters of the mask kept at each end when it is read out: a word of 30 letters is read
// whole, a longer one (a hand-edited list can hold a million letters) loses its middle, as the
// screen does.
constexpr std::size_t kSpokenMaskEnds = 60;

std::string countOf(std::size_t n, std::string_view singular, std::string_view plural)
{
    // French counts 0 and 1 in the singular.
    return std::to_string(n) + " " + std::string(n > 1 ? plural : singular);
}

// "A, P, Z": letters in capitals, as read out in a list.
std::string listedLetters(std::string_view letters)
{
    std::string listed;
    for (const char c : letters) {
        if (!listed.empty())
            listed += ", ";
        // Only a to z are raised to capitals; every other byte is listed as it stands.
        listed += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return listed;
}

} // namespace

std::string spokenLetter(int k)
{
    return std::string("Lettre ") + static_cast<char>('A' + k);
}

std::string spokenMask(std::string_view mask)
{
    std::string spoken;
    // Spaces only separate positions; each other character, a blank or a revealed letter, becomes
    // one item.
    for (const auto character : charactersOf(mask)) {
        if (character == " ")
            continue;
        if (!spoken.empty())
            spoken += ", ";
        spoken += character == "_" ? std::string("blanc") : std::string(character);
    }
    return spoken.empty() ? "aucun mot" : spoken;
}

// errors is clamped at 0 before the cast to size_t, so a negative count reads "0 erreur" rather
// than a huge number.
std::string spokenErrors(int errors)
{
    // The strokes, then the head: the miss that reddens it loses the game.
    return countOf(static_cast<std::size_t>(std::max(errors, 0)), "erreur", "erreurs") + " sur " +
           std::to_string(kStrokeCount + 1);
}

std::string spokenGallows(int errors)
{
    return "Potence : " + spokenErrors(errors);
}

std::string spokenUsedLetters(std::string_view letters)
{
    if (letters.empty())
        return "Aucune lettre proposée.";
    // One byte is counted per letter, so a single letter takes the singular heading.
    return (letters.size() > 1 ? "Lettres proposées : " : "Lettre proposée : ") +
           listedLetters(letters) + ".";
}

std::string spokenWordBox(std::string_view caption)
{
    // Any caption but the deletion's, the add caption included, names the box for adding.
    return caption == messages::kDeleteCaption ? "Mot à supprimer" : "Mot à ajouter";
}

namespace {

std::string spokenMaskSentence(const BoardFacts& facts)
{
    return "Mot : " + spokenMask(keepEnds(facts.mask, kSpokenMaskEnds)) + ".";
}

std::string spokenErrorsSentence(const BoardFacts& facts)
{
    return spokenErrors(facts.errors) + ".";
}

} // namespace

std::string spokenState(const BoardFacts& facts)
{
    const std::string errorsAndMask = spokenErrorsSentence(facts) + " " + spokenMaskSentence(facts);
    // In a game, the letters already proposed follow; out of one, they are left out and the how-to
    // takes their place.
    if (facts.inGame)
        return errorsAndMask + " " + spokenUsedLetters(facts.usedLetters);
    const std::string howTo = "Pour jouer, choisissez Mot dans le menu (Alt+M).";
    if (facts.mask.empty())
        return "Aucune partie en cours. " + howTo;
    // After a game, its last errors and mask are still read out before the how-to.
    return "Partie terminée. " + errorsAndMask + " " + howTo;
}

std::string spokenBoard(const BoardFacts& facts)
{
    return spokenState(facts) + " " + std::string(messages::kGameTitle);
}

std::string spokenNews(const BoardFacts& facts, Happening happening, char letter)
{
    // Only Hit, Miss and AlreadyUsed put the letter first, as "E : ".
    const std::string said = std::string(1, letter) + " : ";
    switch (happening) {
    case Happening::Nothing:
        break;
    case Happening::NewGame:
        return "Nouveau mot de " + countOf(facts.wordLength, "lettre", "lettres") + ". " +
               spokenMaskSentence(facts);
    case Happening::Hit:
        return said + "oui. " + spokenMaskSentence(facts);
    case Happening::Miss:
        return said + "non. " + spokenErrorsSentence(facts);
    case Happening::AlreadyUsed:
        return said + "déjà proposée.";
    case Happening::NoLetter:
        return spokenKeyHint(false);
    case Happening::CapsLock:
        return spokenKeyHint(true);
    case Happening::GameGoesOn:
        return "Une partie est en cours.";
    }
    // Nothing, and any value outside the enumeration, gives an empty text.
    return {};
}

std::string spokenKeyHint(bool capsLock)
{
    return capsLock ? "Verrouillage des majuscules activé : tapez les lettres en minuscules."
                    : "Tapez une lettre minuscule, de a à z.";
}

std::string spokenErased(std::string_view erased, bool capsLock)
{
    // A refused key that erased nothing gets only the hint of what to type.
    if (erased.empty())
        return spokenKeyHint(capsLock);
    const std::string spoken = (erased.size() > 1 ? "Lettres effacées : " : "Lettre effacée : ") +
                               listedLetters(erased) + ".";
    // With Caps Lock on, the erased letters come first, then the hint to type in lower case.
    return capsLock ? spoken + " " + spokenKeyHint(true) : spoken;
}

std::string spokenBoxFull()
{
    return std::to_string(kMaxWordLetters) + " lettres au plus.";
}

std::string spokenListChange(std::string_view word, bool added)
{
    return std::string(word) + (added ? " ajouté." : " supprimé.");
}

} // namespace zorva
