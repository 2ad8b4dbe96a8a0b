// What a hand-edited word list gets wrong, line by line, in French.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zorva::cli {

/// Checks a list (its joined text, or its bytes from where the list starts), telling each
/// problem ("ligne N : ...", in file order) as it is found; returns how many different words a
/// draw reaches (the words of the list). firstLine is the number, in the file, of the text's
/// first line.
std::size_t checkList(std::string_view text, std::size_t firstLine,
                      const std::function<void(const std::string& problem)>& tell);

/// The closing line of a check: how many words can be drawn.
std::string drawableLine(std::size_t drawable);

} // namespace zorva::cli
