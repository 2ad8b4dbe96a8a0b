// Which word list the game uses: the one beside the program (a portable game), else the
// player's own list in the XDG data folder, created from the list the package ships when the
// player has none yet.
#pragma once

#include "wordlist/dictionary.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zorva {

/// The environment the choice depends on, passed in so that tests choose it.
struct ListEnvironment {
    std::optional<std::string> home;        // $HOME
    std::optional<std::string> xdgDataHome; // $XDG_DATA_HOME
    /// This process's environment; when $HOME is unset, empty or not absolute, the home folder
    /// of the password database's entry for the real user.
    static ListEnvironment current();
};

/// Where an installed program finds the shipped list, from the folder that holds the program:
/// PREFIX/lib/zorva/zorva reads PREFIX/share/zorva/dico.txt.
std::filesystem::path shippedListBeside(const std::filesystem::path& programFolder);

/// The player's list: $XDG_DATA_HOME/zorva/dico.txt, or $HOME/.local/share/zorva/dico.txt when
/// that variable is unset, empty or not absolute. Nothing when no absolute home is known.
std::optional<std::filesystem::path> playerListPath(const ListEnvironment& env);

/// Creates the player's list as a copy of the shipped one: the missing folders made (0700), the
/// file made by the list's one writer, under the writers' lock, so that a list that another copy
/// of the game created meanwhile is kept as it is. Mode 0644 less the umask. True when a list
/// stands at the player's path afterwards, whoever made it.
bool createPlayerList(const std::filesystem::path& shipped, const std::filesystem::path& player);

/// The list to use now, following: beside the real executable (any directory entry named
/// dico.txt, even a dangling link); else the player's list when it exists; else the player's list
/// created from the shipped list; else (cannot create) read the shipped list and write the
/// player's path; else the path beside the executable (its read error).
ListLocation locateList(const std::filesystem::path& executable, const ListEnvironment& env);

} // namespace zorva
