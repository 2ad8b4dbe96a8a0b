#include "wordlist/add_words.h"

#include "wordlist/add_word.h"
#include "wordlist/dictionary.h"

#include <unordered_set>

namespace zorva {
namespace {

// Every text that stands between two commas of one line: what the duplicate test finds.
std::unordered_set<std::string> wordsIn(std::string_view text)
{
    std::unordered_set<std::string> words;
    for (std::size_t lineStart = 0; lineStart <= text.size();) {
        auto lineEnd = text.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        for (auto comma = line.find(','); comma != std::string_view::npos;) {
            const auto next = line.find(',', comma + 1);
            if (next == std::string_view::npos)
                break;
            words.emplace(line.substr(comma + 1, next - comma - 1));
            comma = next;
        }
        lineStart = lineEnd + 2;
    }
    return words;
}

// Puts the next words into the empty slots that a draw reaches, in file order; returns how many
// it placed. One pass: the text is rebuilt as it is read.
std::size_t fillReachable(std::string& text, const std::vector<std::string_view>& words,
                          std::size_t next)
{
    const std::size_t first = next;
    const auto reachable = reachableSlots(text);
    std::string out;
    out.reserve(text.size() + 16 * (words.size() - next));
    std::size_t line = 0;
    std::size_t commasOnLine = 0;
    std::size_t i = 0;
    for (; i < text.size() && next < words.size(); ++i) {
        const char c = text[i];
        out += c;
        if (c == '\n') {
            ++line;
            commasOnLine = 0;
        } else if (c == ',') {
            ++commasOnLine;
            // The comma that opens slot k is the k-th of its line; the slot is empty when the
            // next byte closes it at once.
            const std::size_t k = commasOnLine;
            if (k <= 10 && i + 1 < text.size() && text[i + 1] == ',' && line < reachable.size() &&
                reachable[line].test(k - 1)) {
                out += words[next++];
            }
        }
    }
    if (next == first)
        return 0;
    out.append(text, i, std::string::npos);
    text = std::move(out);
    return next - first;
}

void appendBlockLine(std::string& text, std::int64_t blockNumber,
                     const std::vector<std::string_view>& words, std::size_t& next)
{
    if (!text.empty())
        text += "\r\n";
    text += markerText(blockNumber);
    text += ',';
    for (int slot = 0; slot < 10; ++slot) {
        if (next < words.size())
            text += words[next++];
        text += ',';
    }
}

} // namespace

WordsAdded withWordsAdded(std::string text, const std::vector<std::string>& words)
{
    WordsAdded result;
    result.added.reserve(words.size());
    std::unordered_set<std::string> present = wordsIn(text);
    std::vector<std::string_view> taken;
    for (const auto& word : words) {
        const bool fresh = present.insert(word).second;
        result.added.push_back(fresh);
        if (fresh)
            taken.emplace_back(word);
    }

    std::size_t next = fillReachable(text, taken, 0);
    if (next < taken.size()) {
        // The first new line raises the slot count, which may bring earlier slots within reach
        // (a marker beyond the old count): one more pass finds them. Later lines raise it past
        // markers that are all in reach already, so they only fill themselves.
        std::int64_t block = nextBlockNumber(text);
        std::size_t one = next + 1;
        std::vector<std::string_view> first(taken.begin() + static_cast<std::ptrdiff_t>(next),
                                            taken.begin() + static_cast<std::ptrdiff_t>(one));
        std::size_t placed = 0;
        appendBlockLine(text, block, first, placed);
        next = one;
        next += fillReachable(text, taken, next);
        while (next < taken.size()) {
            block += 10;
            appendBlockLine(text, block, taken, next);
        }
    }
    result.text = std::move(text);
    return result;
}

} // namespace zorva
