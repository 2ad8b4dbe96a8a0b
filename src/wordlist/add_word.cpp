#include "wordlist/add_word.h"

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

} // namespace

std::int64_t nextBlockNumber(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return 10;
    if (const auto last = markerNumberOf(lines.back()))
        return *last + 10;
    std::optional<std::int64_t> largest;
    for (const auto& line : lines) {
        if (const auto number = markerNumberOf(line))
            largest = std::max(largest.value_or(*number), *number);
    }
    return largest ? *largest + 10 : 10;
}

std::optional<std::vector<std::string>> withWordAdded(std::vector<std::string> lines,
                                                      std::string_view word)
{
    const std::string key = "," + std::string(word) + ",";
    for (const auto& line : lines) {
        if (line.find(key) != std::string::npos)
            return std::nullopt;
    }
    for (auto& line : lines) {
        const auto emptySlot = line.find(",,");
        if (emptySlot != std::string::npos) {
            line.insert(emptySlot + 1, word);
            return lines;
        }
    }
    const std::int64_t number = nextBlockNumber(lines);
    lines.push_back(markerText(number) + "," + std::string(word) + ",,,,,,,,,,");
    return lines;
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return runWordCommand(dictionary, display,
                          {"Ajout", withWordAdded, "HO, HO !", "Ce mot existe déjà."});
}

} // namespace zorva
