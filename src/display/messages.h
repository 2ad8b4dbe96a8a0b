// Every text that the rules show in a message box or put in a window's caption, in one table,
// byte for byte. Lines break with a lone LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorva::messages {

inline constexpr std::string_view kGameTitle = "LE JEU DU ZORVA";

// A guess, or a left press, with no game in progress.
inline constexpr std::string_view kNotYetTitle = "PAS SI VITE...";
inline constexpr std::string_view kNotYetGuess = "Cliquez sur MOT du menu \npour jouer.\n";
inline constexpr std::string_view kNotYetPress = "Cliquez le bouton droit\npour jouer.\n";

// The end of a game, after "Mot : " and the word.
inline constexpr std::string_view kWon = "    BRAVO !";
inline constexpr std::string_view kLost = "    PERDU !";

// The word-list commands: the dialog's caption, then the box that refuses a word.
inline constexpr std::string_view kAddCaption = "Ajout";
inline constexpr std::string_view kAddRefusalTitle = "HO, HO !";
inline constexpr std::string_view kAddRefusal = "Ce mot existe déjà.";
inline constexpr std::string_view kDeleteCaption = "Suppression";
inline constexpr std::string_view kDeleteRefusalTitle = "HEM, HEM...";
inline constexpr std::string_view kDeleteRefusal = "Ce mot est inconnu !";
// A word given again in one deletion of many words, after the first deleted it.
inline constexpr std::string_view kGivenTwice =
    "Ce mot a déjà été supprimé : il était donné deux fois.";
// An add that would need a block line past the largest marker a slot count can hold.
inline std::string listFull(std::int64_t largestMarker)
{
    return "La liste est pleine : une nouvelle ligne dépasserait le repère " +
           std::to_string(largestMarker) + ".";
}
// An add that would need a block line, which would take the words of a hand-edited line out of
// the draw's reach.
inline std::string lineToMend(std::size_t line)
{
    return "Une nouvelle ligne ôterait du jeu les mots de la ligne " + std::to_string(line) +
           " : donnez-lui le repère qui manque (une espace, puis un multiple de 10).";
}

inline constexpr std::string_view kNoWord = "Le dictionnaire ne contient aucun mot.\n";

/// "Mot : " + word + LF LF + verdict + LF: the end of a game and a refused word alike.
inline std::string aboutWord(std::string_view word, std::string_view verdict)
{
    std::string text = "Mot : ";
    text += word;
    text += "\n\n";
    text += verdict;
    text += '\n';
    return text;
}

// Why the list could not be read or written, when the system says: after "car".
inline constexpr std::string_view kBecauseMissing = "le fichier n'existe pas";
inline constexpr std::string_view kBecauseReadForbidden = "vous n'avez pas le droit de le lire";
inline constexpr std::string_view kBecauseFolder = "c'est un dossier";
inline constexpr std::string_view kBecauseNotAFile = "ce n'est pas un fichier ordinaire";
inline constexpr std::string_view kBecauseFolderMissing = "son dossier n'existe pas";
inline constexpr std::string_view kBecauseFolderForbidden =
    "vous n'avez pas le droit d'écrire dans son dossier";
inline constexpr std::string_view kBecauseDiskFull = "le disque est plein";
inline constexpr std::string_view kBecauseReadOnlyDisk = "le disque est en lecture seule";
inline constexpr std::string_view kBecauseBusy =
    "une écriture l'occupe encore, réessayez dans un instant";

// "Impossible de ... le dictionnaire, car <why> :" LF path LF; without why when it is unknown.
inline std::string cannot(std::string_view what, std::string_view path, std::string_view why)
{
    std::string text = "Impossible ";
    text += what;
    text += " le dictionnaire";
    if (!why.empty()) {
        text += ", car ";
        text += why;
    }
    text += " :\n";
    text += path;
    text += '\n';
    return text;
}

inline std::string unreadable(std::string_view path, std::string_view why = {})
{
    return cannot("de lire", path, why);
}

inline std::string unwritable(std::string_view path, std::string_view why = {})
{
    return cannot("d'enregistrer", path, why);
}

// Other writers kept the list past the wait: nothing is wrong with it.
inline std::string busy(std::string_view path)
{
    return "Le dictionnaire est occupé par une autre écriture, réessayez dans un instant :\n" +
           std::string(path) + "\n";
}

// The user may not write the list: it was left as it was.
inline std::string notAllowed(std::string_view path)
{
    return "Vous n'avez pas le droit de modifier ce dictionnaire :\n" + std::string(path) + "\n";
}

// The list's file system refuses every lock (NFS without its lock service): an unlocked write
// could lose another player's words, so none was made.
inline std::string noLockService(std::string_view path)
{
    return "Le dictionnaire n'a pas été enregistré, car son système de fichiers refuse les "
           "verrous (sur un partage NFS, le service de verrous doit tourner) :\n" +
           std::string(path) + "\n";
}

} // namespace zorva::messages
