// zorva with arguments: works on a word list and never opens a window.
#pragma once

#include "cli/options.h"
#include "wordlist/dictionary.h"

#include <istream>
#include <ostream>

namespace zorva::cli {

/// Exit statuses of the command line.
inline constexpr int kSuccess = 0;
inline constexpr int kSomethingRefused = 1; ///< a word or line refused or skipped; a problem found
inline constexpr int kFailure = 2;          ///< unreadable or unwritable, or a wrong command line

/// Carries out one action other than Play on the given list; words for the list go to out,
/// messages to err. Returns the exit status.
int runAction(const Options& options, const Dictionary& dictionary, std::istream& in,
              std::ostream& out, std::ostream& err);

} // namespace zorva::cli
