#include "wordlist/add_word.h"

#include "display/messages.h"

#include <algorithm>

namespace zorva {
namespace {

bool startsWithNumber(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    return first != std::string_view::npos && text[first] >= '0' && text[first] <= '9';
}

std::optional<std::int64_t> markerNumberOf(std::string_view line)
{
    const auto marker = markerOf(line);
    if (!marker || !startsWithNumber(*marker))
        return std::nullopt;
    return leadingNumber(*marker);
}

// Where the first ",," of the text starts, or npos. Most of a list is full slots, so this looks
// at a block of bytes at a time (a loop the compiler turns into vector compares) and only
// searches closely in the block that holds one.
std::size_t findEmptySlot(std::string_view text)
{
    constexpr std::size_t kBlock = 32;
    std::size_t i = 0;
    for (; i + kBlock < text.size(); i += kBlock) {
        const char* block = text.data() + i;
        unsigned char pair = 0;
        for (std::size_t j = 0; j < kBlock; ++j)
            pair |= static_cast<unsigned char>((block[j] == ',') & (block[j + 1] == ','));
        if (pair)
            break;
    }
    return text.find(",,", i);
}

} // namespace

std::int64_t nextBlockNumber(std::string_view text)
{
    if (text.empty())
        return 10;
    const auto lastStart = text.rfind('\n');
    if (const auto last = markerNumberOf(text.substr(lastStart == text.npos ? 0 : lastStart + 1)))
        return *last + 10;
    std::optional<std::int64_t> largest;
    for (std::size_t start = 0;;) {
        const auto end = text.find("\r\n", start);
        if (const auto number = markerNumberOf(text.substr(start, end - start)))
            largest = std::max(largest.value_or(*number), *number);
        if (end == text.npos)
            break;
        start = end + 2;
    }
    return largest ? *largest + 10 : 10;
}

std::optional<std::string> withWordAdded(std::string text, std::string_view word)
{
    // Neither a slot nor an empty slot ",," can span a line end, so the whole text is searched
    // at once: the first match in the text is the first in file order.
    if (findWordSlot(text, word) != std::string_view::npos)
        return std::nullopt;
    if (const auto emptySlot = findEmptySlot(text); emptySlot != std::string_view::npos) {
        text.insert(emptySlot + 1, word);
        return text;
    }
    std::string line = markerText(nextBlockNumber(text));
    line += ',';
    line += word;
    line += ",,,,,,,,,,";
    if (!text.empty())
        text += "\r\n";
    text += line;
    return text;
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return runWordCommand(dictionary, display,
                          {messages::kAddCaption, withWordAdded, messages::kAddRefusalTitle,
                           messages::kAddRefusal});
}

} // namespace zorva
