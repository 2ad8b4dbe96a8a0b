// Text cut down to what a screen can show of it, before the toolkit measures it: a million-letter
// word costs the toolkit seconds to lay out, though only a few dozen letters fit in a label.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva {

/// UTF-8 text whose middle is replaced by "…" when it has more than 2 * keep + 1 characters:
/// the first and the last keep characters stay, whole. Shorter text comes back unchanged.
std::string keepEnds(std::string_view text, std::size_t keep);

} // namespace zorva
