// What a hand-edited word list gets wrong, line by line, in French.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zorva::cli {

/// Checks a list (the file's bytes), telling each problem ("ligne N : ...", in file order, N as
/// an editor numbers the lines) as it is found; returns how many different words a draw reaches
/// (the words of the list).
std::size_t checkList(std::string_view bytes,
                      const std::function<void(const std::string& problem)>& tell);

/// The closing line of a check: how many words can be drawn.
std::string drawableLine(std::size_t drawable);

/// How long ago something was written, in French: "il y a 3 heures".
std::string agoText(std::chrono::seconds age);

} // namespace zorva::cli
