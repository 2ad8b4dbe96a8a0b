#include "wordlist/add_words.h"

#include "display/messages.h"
#include "wordlist/add_word.h"
#include "wordlist/dictionary.h"
#include "wordlist/word_table.h"


namespace zorva {
namespace {

// Every text that stands between two commas of one line: what the duplicate test finds. The
// views point into the text, which must outlive the set.
WordTable wordsIn(std::string_view text, std::size_t room)
{
    WordTable words(text.size() / 12 + room);
    LineReader reader(text);
    while (const auto line = reader.next()) {
        const std::string_view fields = line->text;
        for (auto comma = fields.find(','); comma != std::string_view::npos;) {
            const auto next = fields.find(',', comma + 1);
            if (next == std::string_view::npos)
                break;
            words.insert(fields.substr(comma + 1, next - comma - 1), 0);
            comma = next;
        }
    }
    return words;
}

// Puts the next words into the empty slots that a draw reaches, in file order; returns how many
// it placed. Only lines with an empty pair of commas are looked at closely.
std::size_t fillReachable(std::string& text, const std::vector<std::string_view>& words,
                          std::size_t next)
{
    const std::size_t first = next;
    const auto reachable = reachableSlots(text);
    std::string out;
    std::size_t copied = 0; // the text before this position is in out already
    LineReader reader(text);
    for (std::size_t index = 0; index < reachable.size() && next < words.size(); ++index) {
        const auto line = reader.next();
        auto reached = reachable[index];
        if (reached.none() || line->text.find(",,") == std::string_view::npos)
            continue;
        for (auto at = takeEmptyReachableSlot(line->text, reached);
             at != std::string_view::npos && next < words.size();
             at = takeEmptyReachableSlot(line->text, reached)) {
            out.append(text, copied, line->start + at - copied);
            out += words[next++];
            copied = line->start + at;
        }
    }
    if (next == first)
        return 0;
    out.append(text, copied);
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
    // A few words are added one after the other, each by the rule itself; many, in one pass.
    constexpr std::size_t kOneByOne = 16;
    if (words.size() > kOneByOne)
        return withWordsAddedInOnePass(std::move(text), words);
    WordsAdded result;
    for (const auto& word : words)
        result.added.push_back(addWordTo(text, word));
    result.text = std::move(text);
    return result;
}

WordsAdded withWordsAddedInOnePass(std::string text, const std::vector<std::string>& words)
{
    WordsAdded result;
    result.added.reserve(words.size());
    // Settled before the text changes: the table's views point into it. The text's words carry
    // 0, each given word its place from 1 on, so a word is new when it keeps its own place.
    WordTable present = wordsIn(text, words.size());
    std::vector<std::string_view> taken;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool fresh = present.insert(word, i + 1) == i + 1;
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

namespace {

std::vector<bool> addAll(std::string& text, const std::vector<std::string>& words)
{
    WordsAdded result = withWordsAdded(std::move(text), words);
    text = std::move(result.text);
    return std::move(result.added);
}

} // namespace

CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display, std::size_t count,
                        std::optional<std::string_view> initialText)
{
    return runWordCommand(
        dictionary, display,
        {messages::kAddCaption, addAll, messages::kAddRefusalTitle, messages::kAddRefusal}, count,
        initialText);
}

} // namespace zorva
