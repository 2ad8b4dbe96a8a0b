// zorva with arguments: works on a word list and never opens a window.
#pragma once

#include "cli/options.h"
#include "wordlist/dictionary.h"

#include <functional>
#include <istream>
#include <optional>
#include <ostream>

namespace zorva::cli {

/// Exit statuses of the command line.
inline constexpr int kSuccess = 0;
inline constexpr int kSomethingRefused = 1; ///< a word refused, a line to mend, a problem found
inline constexpr int kFailure = 2;          ///< unreadable or unwritable, or a wrong command line

/// Carries out one action other than Play on the given list; words for the list go to out,
/// messages to err. Returns the exit status.
int runAction(const Options& options, const Dictionary& dictionary, std::istream& in,
              std::ostream& out, std::ostream& err);

/// What the program does with its arguments: an action carried out here, with its exit status,
/// or the game to start, on the list of --dico when it was given.
struct Dispatch {
    std::optional<int> exitStatus;             ///< set when the command line ran
    std::optional<std::filesystem::path> dico; ///< the game's list, when --dico was given alone
};

/// Reads the arguments (at least one besides the program's name) and carries out what they ask
/// for, on the list of --dico or else on the game's own list.
Dispatch runCommandLine(int argc, char* argv[], const std::function<Dictionary()>& gameList,
                        std::istream& in, std::ostream& out, std::ostream& err);

} // namespace zorva::cli
