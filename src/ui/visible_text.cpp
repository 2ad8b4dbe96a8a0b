#include "ui/visible_text.h"

namespace zorva {
namespace {

bool startsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Byte offset of the character after the first n, or npos when the text has no more than n.
std::size_t afterFirst(std::string_view text, std::size_t n)
{
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (startsCharacter(text[at]) && seen++ == n)
            return at;
    }
    return std::string_view::npos;
}

// Byte offset where the last n characters begin, or npos when the text has fewer than n.
std::size_t lastBegin(std::string_view text, std::size_t n)
{
    if (n == 0)
        return text.size();
    std::size_t seen = 0;
    for (std::size_t at = text.size(); at-- > 0;) {
        if (startsCharacter(text[at]) && ++seen == n)
            return at;
    }
    return std::string_view::npos;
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
