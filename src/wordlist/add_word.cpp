#include "wordlist/add_word.h"

#include "display/messages.h"

#include <algorithm>
#include <array>

namespace zorva {
namespace {

// The words of one command in turn, each decided as adding them one by one decides: a word
// already taken by this command, or in the list, is refused; once no room is left, none is.
class Turns {
public:
    explicit Turns(const WordBatch& words)
        : m_words(words), m_fates(words.size(), WordFate::Refused), m_listed(words.size()),
          m_state(words.size(), State::Open)
    {
    }

    /// Marks the given words that the text lists (the list as it stands now, with its reach).
    void markListed(std::string_view text, const DrawReach& reach)
    {
        m_listed.assign(m_words.size(), false);
        forEachListedWord(text, reach, [&](std::string_view word) {
            if (const auto first = m_words.find(word))
                m_listed[*first] = true;
        });
    }

    /// The next word that needs a place (it is then taken), deciding the refused ones on the way.
    std::optional<std::size_t> next()
    {
        while (m_next < m_words.size()) {
            const std::size_t i = m_next++;
            const std::size_t first = m_words.firstOf(i);
            if (m_state[first] == State::NoRoom) {
                m_fates[i] = WordFate::NoRoom;
            } else if (m_state[first] == State::Taken || m_listed[first]) {
                m_fates[i] = WordFate::Refused;
            } else {
                m_state[first] = State::Taken;
                m_fates[i] = WordFate::Taken;
                return i;
            }
        }
        return std::nullopt;
    }

    /// The word given last by next() finds no room, nor does any after it.
    void noRoomFrom(std::size_t i)
    {
        m_state[m_words.firstOf(i)] = State::NoRoom;
        m_fates[i] = WordFate::NoRoom;
        while (m_next < m_words.size()) {
            const std::size_t j = m_next++;
            const std::size_t first = m_words.firstOf(j);
            const bool refused = m_state[first] == State::Taken || m_listed[first];
            m_fates[j] = refused ? WordFate::Refused : WordFate::NoRoom;
            if (!refused)
                m_state[first] = State::NoRoom;
        }
    }

    std::vector<WordFate> fates() && { return std::move(m_fates); }

private:
    enum class State : std::uint8_t { Open, Taken, NoRoom };
    const WordBatch& m_words;
    std::vector<WordFate> m_fates;
    std::vector<bool> m_listed;
    std::vector<State> m_state;
    std::size_t m_next = 0;
};

// The most that adding the words can add to the text: the words, and each new line's marker,
// commas and line end.
std::size_t roomForWords(const WordBatch& words)
{
    return words.bytes() + (words.size() / kSlotsPerLine + 2) * kBlockLineBytes;
}

// Puts the next words into the empty slots in reach of their own marker, in file order, while
// there are words. The places are found first; then the text grows once, in place, each part
// moved once from the end (nothing before the first place moves).
void fillOwnReach(std::string& text, const DrawReach& reach, const WordBatch& words, Turns& turns,
                  std::optional<std::size_t>& pending)
{
    struct Place {
        std::size_t at; // where the empty slot starts in the text
        std::string_view word;
    };
    std::vector<Place> places;
    std::size_t added = 0;
    bool done = false; // nothing more to place: the rest of the text stays as it is
    LineReader reader(text);
    for (auto line = reader.next(); line && !done; line = reader.next()) {
        if (!hasEmptySlot(line->text))
            continue;
        const auto open = reach.byOwnMarker(line->start);
        SlotReader slots(line->text);
        for (auto slot = slots.next(); slot && slot->number <= kSlotsPerLine;
             slot = slots.next()) {
            if (!slot->text.empty() || !open[static_cast<std::size_t>(slot->number - 1)])
                continue;
            if (!pending)
                pending = turns.next();
            if (!pending) {
                done = true;
                break;
            }
            places.push_back({line->start + slot->start, words[*pending]});
            added += places.back().word.size();
            pending.reset();
        }
    }
    std::size_t end = text.size(); // the old text before this is still to be moved
    text.resize(text.size() + added);
    std::size_t to = text.size(); // the new text from here on is in place
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        std::copy_backward(text.begin() + static_cast<std::ptrdiff_t>(place->at),
                           text.begin() + static_cast<std::ptrdiff_t>(end),
                           text.begin() + static_cast<std::ptrdiff_t>(to));
        to -= end - place->at + place->word.size();
        std::copy(place->word.begin(), place->word.end(),
                  text.begin() + static_cast<std::ptrdiff_t>(to));
        end = place->at;
    }
}

} // namespace

WordsAdded withWordsAdded(std::string text, const WordBatch& words)
{
    Turns turns(words);
    const DrawReach reach(text);
    turns.markListed(text, reach);
    const bool settled = reach.settled();
    std::optional<std::size_t> pending;
    fillOwnReach(text, reach, words, turns, pending);
    if (!pending)
        pending = turns.next();
    if (!pending)
        return {std::move(text), std::move(turns).fates()};
    // The first new line raises the slot count: earlier slots may come within reach of their own
    // marker, and the numbers of missing markers move to the new line, so the list is read again
    // for what it holds now. Later lines change the reach of no earlier line.
    auto block = nextBlockNumber(text);
    if (!block) {
        turns.noRoomFrom(*pending);
        return {std::move(text), std::move(turns).fates()};
    }
    if (!settled) {
        const std::string_view first = words[*pending];
        appendBlockLine(text, *block, {&first, 1});
        pending.reset();
        const DrawReach longer(text);
        turns.markListed(text, longer);
        fillOwnReach(text, longer, words, turns, pending);
        *block += 10;
    }
    for (;;) {
        if (!pending)
            pending = turns.next();
        if (!pending)
            break;
        if (*block > kLargestMarker) {
            turns.noRoomFrom(*pending);
            break;
        }
        std::array<std::string_view, kSlotsPerLine> line{words[*pending]};
        std::size_t count = 1;
        pending.reset();
        for (; count < line.size(); ++count) {
            const auto next = turns.next();
            if (!next)
                break;
            line[count] = words[*next];
        }
        appendBlockLine(text, *block, {line.data(), count});
        *block += 10;
    }
    return {std::move(text), std::move(turns).fates()};
}

CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display,
                        const WordBatch& words, std::optional<std::string_view> initialText,
                        std::vector<WordFate>* fatesOut)
{
    const auto change = [](std::string& text, const WordBatch& batch) {
        WordsAdded result = withWordsAdded(std::move(text), batch);
        text = std::move(result.text);
        return std::move(result.fates);
    };
    return runWordCommand(
        dictionary, display,
        {messages::kAddCaption, change, messages::kAddRefusalTitle, messages::kAddRefusal}, words,
        initialText, roomForWords(words), fatesOut);
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return addWords(dictionary, display, askWords(display, messages::kAddCaption, 1));
}

} // namespace zorva
