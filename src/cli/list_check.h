// What a hand-edited word list gets wrong, line by line, in French.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::cli {

struct CheckReport {
    std::vector<std::string> problems; ///< "ligne N : ...", in file order
    std::size_t drawable = 0;          ///< different words in slots that some draw reaches
};

/// Checks the joined text of a list (lines separated by CR LF). firstLine is the number, in the
/// file, of the text's first line.
CheckReport checkList(std::string_view joinedText, std::size_t firstLine = 1);

/// The closing line of a check: how many words can be drawn.
std::string drawableLine(std::size_t drawable);

} // namespace zorva::cli
