#include "ui/visible_text.h"

#include "game/characters.h"

namespace zorva {
namespace {

// Byte offset of the character after the first n, or npos when the text has no more than n.
std::size_t afterFirst(std::string_view text, std::size_t n)
{
    std::size_t at = 0;
    for (std::size_t seen = 0; seen < n && at < text.size(); ++seen)
        at += decodeAt(text, at).length;
    return at < text.size() ? at : std::string_view::npos;
}

// Byte offset where the last n characters begin, or npos when the text has fewer than n.
std::size_t lastBegin(std::string_view text, std::size_t n)
{
    std::size_t at = text.size();
    for (std::size_t seen = 0; seen < n; ++seen) {
        if (at == 0)
            return std::string_view::npos;
        at = characterStartBefore(text, at);
    }
    return at;
}

} // namespace

std::string keepEnds(std::string_view text, std::size_t keep)
{
    // Only the ends are walked: the cost does not grow with the text.
    const std::size_t head = afterFirst(text, keep);
    if (head == std::string_view::npos)
        return std::string(text);
    const std::string_view rest = text.substr(head);
    if (afterFirst(rest, keep + 1) == std::string_view::npos)
        return std::string(text);
    std::string kept(text.substr(0, head));
    kept += "…";
    kept += rest.substr(lastBegin(rest, keep));
    return kept;
}

} // namespace zorva
