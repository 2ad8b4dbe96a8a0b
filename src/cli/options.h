// The command line's options: what a call asks for, read with getopt_long.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorva::cli {

enum class Action { Play, List, Add, Delete, Import, Check, Help, Version };

struct Options {
    Action action = Action::Play;
    std::optional<std::filesystem::path> dico; ///< --dico: this list instead of the game's own
    std::vector<std::string> words;            ///< --add and --delete
    std::string importFile;                    ///< --import; "-" is standard input
};

/// The options of a call, or the reason why they make no sense (the usage follows it).
struct ParsedOptions {
    std::optional<Options> options;
    std::string error;
};

ParsedOptions parseOptions(int argc, char* argv[]);

/// One line on how to call the program, for error messages.
std::string usage();

/// The French help: every option on a line of its own, and where the game's list is looked for,
/// with the player's own list at playerList when it is known.
std::string help(const std::optional<std::filesystem::path>& playerList);

} // namespace zorva::cli
