#include "wordlist/add_words.h"

#include "display/messages.h"
#include "wordlist/add_word.h"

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

    /// Marks the given words that the text lists (the list as it stands now); true when a new
    /// block line would change the reach of no line of it (see DrawReach::settled).
    bool markListed(std::string_view text)
    {
        m_listed.assign(m_words.size(), false);
        const DrawReach reach(text);
        // Looked up a few at a time, which is faster (see WordBatch::findEach); the order of
        // the look-ups does not matter.
        std::array<std::string_view, WordBatch::kFindTogether> pending;
        std::array<std::optional<std::size_t>, WordBatch::kFindTogether> found;
        std::size_t count = 0;
        const auto lookUp = [&] {
            m_words.findEach({pending.data(), count}, {found.data(), count});
            for (std::size_t i = 0; i < count; ++i) {
                if (found[i])
                    m_listed[*found[i]] = true;
            }
            count = 0;
        };
        forEachListedWord(text, reach, [&](std::string_view word) {
            pending[count++] = word;
            if (count == pending.size())
                lookUp();
        });
        lookUp(); // the words of the last group, which may be short
        return reach.settled();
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

// The most that adding the words can add to the text: the words, each new line's marker and
// commas, and the final CR LF.
std::size_t roomForWords(const WordBatch& words)
{
    return words.bytes() + (words.size() / 10 + 2) * 28 + kTextRoom;
}

// Puts the next words into the empty slots in reach of their own marker, in file order, while
// there are words; only lines with an empty pair of commas are looked at closely.
void fillOwnReach(std::string& text, const WordBatch& words, Turns& turns,
                  std::optional<std::size_t>& pending)
{
    if (findEmptyPair(text) == std::string::npos)
        return;
    const DrawReach reach(text);
    std::string out;
    std::size_t copied = 0; // the text before this position is in out already
    bool done = false;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        auto open = reach.byOwnMarker(line->start);
        if (open.none() || findEmptyPair(line->text) == std::string_view::npos)
            continue;
        for (auto at = takeEmptySlot(line->text, open); at != std::string_view::npos;
             at = takeEmptySlot(line->text, open)) {
            if (!pending)
                pending = turns.next();
            if (!pending) {
                done = true; // nothing more to place: the rest of the text stays as it is
                break;
            }
            if (out.empty())
                out.reserve(text.size() + kTextRoom);
            out.append(text, copied, line->start + at - copied);
            out += words[*pending];
            pending.reset();
            copied = line->start + at;
        }
        if (!pending && done)
            break;
    }
    if (copied == 0)
        return;
    out.append(text, copied);
    text = std::move(out);
}

} // namespace

WordsAdded withWordsAdded(std::string text, WordBatch& words)
{
    // A few words are added one after the other, each by the rule itself; many, in one pass.
    constexpr std::size_t kOneByOne = 16;
    if (words.size() > kOneByOne)
        return withWordsAddedInOnePass(std::move(text), words);
    WordsAdded result;
    for (std::size_t i = 0; i < words.size(); ++i)
        result.fates.push_back(addWordTo(text, words[i]));
    result.text = std::move(text);
    return result;
}

WordsAdded withWordsAddedInOnePass(std::string text, WordBatch& words)
{
    Turns turns(words);
    const bool settled = turns.markListed(text);
    // The index is needed no more once the list has been looked up for the last time (a second
    // time only when a new line changes what it holds): the new text grows into its memory.
    if (settled)
        words.releaseIndex();
    std::optional<std::size_t> pending;
    fillOwnReach(text, words, turns, pending);
    if (!pending)
        pending = turns.next();
    if (pending) {
        // The first new line raises the slot count: earlier slots may come within reach of their
        // own marker, and the numbers of missing markers move to the new line, so the list is
        // read again for what it holds now. Later lines change the reach of no earlier line.
        auto block = nextBlockNumber(text);
        if (!block) {
            turns.noRoomFrom(*pending);
            return {std::move(text), std::move(turns).fates()};
        }
        if (!settled) {
            const std::string_view first = words[*pending];
            appendBlockLine(text, *block, {&first, 1});
            pending.reset();
            turns.markListed(text);
            words.releaseIndex();
            fillOwnReach(text, words, turns, pending);
            *block += 10;
        }
        // Room for every word left, each line's marker and commas, and the final CR LF: the text
        // grows once, not by doubling.
        text.reserve(text.size() + roomForWords(words));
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
    }
    return {std::move(text), std::move(turns).fates()};
}

namespace {

std::vector<WordFate> addAll(std::string& text, WordBatch& words)
{
    WordsAdded result = withWordsAdded(std::move(text), words);
    text = std::move(result.text);
    return std::move(result.fates);
}

} // namespace

CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display, WordBatch words,
                        std::optional<std::string_view> initialText)
{
    return runWordCommand(
        dictionary, display,
        {messages::kAddCaption, addAll, messages::kAddRefusalTitle, messages::kAddRefusal}, words,
        initialText, roomForWords(words));
}

} // namespace zorva
