#include "wordlist/add_word.h"

#include "display/messages.h"

#include <algorithm>
#include <array>

namespace zorva {
namespace {

// The words of one command in turn, each decided as adding them one by one decides: a word
// already taken by this command, or in the list, is refused; once no place is left, none is.
class Turns {
public:
    explicit Turns(const WordBatch& words)
        : m_words(words), m_fates(words.size(), WordFate::Refused), m_listed(words.size()),
          m_listedOnceLonger(words.size()), m_state(words.size(), State::Open)
    {
    }

    /// A slot a draw reaches holds this text.
    void listed(std::string_view text) { mark(m_listed, text); }
    /// A slot that a draw reaches once a block line is appended holds this text.
    void listedOnceLonger(std::string_view text) { mark(m_listedOnceLonger, text); }
    /// A block line was appended: what it brings into reach is in the list now.
    void lengthened()
    {
        for (std::size_t i = 0; i < m_listed.size(); ++i)
            m_listed[i] = m_listed[i] || m_listedOnceLonger[i];
    }

    /// The next word that needs a place (it is then taken), deciding the refused ones on the way.
    std::optional<std::size_t> next()
    {
        while (m_next < m_words.size()) {
            const std::size_t i = m_next++;
            const std::size_t first = m_words.firstOf(i);
            if (m_state[first] == State::NoPlace) {
                m_fates[i] = m_noPlace;
            } else if (m_state[first] == State::Taken || m_listed[first]) {
                m_fates[i] = WordFate::Refused;
            } else if (m_closed) {
                m_state[first] = State::NoPlace;
                m_fates[i] = m_noPlace;
            } else {
                m_state[first] = State::Taken;
                m_fates[i] = WordFate::Taken;
                return i;
            }
        }
        return std::nullopt;
    }

    /// The word given last by next() finds no place, nor does any after it, for this reason.
    void noPlaceFrom(std::size_t i, WordFate why)
    {
        m_closed = true;
        m_noPlace = why;
        m_state[m_words.firstOf(i)] = State::NoPlace;
        m_fates[i] = why;
        while (next()) {
        }
    }

    std::vector<WordFate> fates() && { return std::move(m_fates); }

private:
    void mark(std::vector<bool>& marks, std::string_view text)
    {
        if (!m_words.mayHold(text))
            return; // most of a list's words, answered before an optional is made for them
        if (const auto first = m_words.find(text))
            marks[*first] = true;
    }

    enum class State : std::uint8_t { Open, Taken, NoPlace };
    const WordBatch& m_words;
    std::vector<WordFate> m_fates;
    std::vector<bool> m_listed;
    std::vector<bool> m_listedOnceLonger;
    std::vector<State> m_state;
    bool m_closed = false; // no place is left
    WordFate m_noPlace = WordFate::NoRoom;
    std::size_t m_next = 0;
};

// The empty slots an add may fill, in file order, each kind as many as there are words.
struct Places {
    explicit Places(std::size_t words) : most(words) {}
    void add(std::vector<std::size_t>& places, std::size_t at) const
    {
        if (places.size() < most)
            places.push_back(at);
    }
    std::size_t most;
    std::vector<std::size_t> own;        // reached by numbers of their line's own marker
    std::vector<std::size_t> onceLonger; // so reached once a block line is appended
    std::vector<std::size_t> lastLine;   // reached through missing markers only
};

} // namespace

WordsAdded withWordsAdded(std::string bytes, const WordBatch& words)
{
    Turns turns(words);
    Places places(words.size());
    // The last marked line holds a word that only the numbers of missing markers reach, and its
    // own marker is no decade's first: a new line, which takes those numbers, would take the word
    // out of the list.
    std::optional<std::size_t> lineToMend;
    ListWalk walk(bytes);
    while (const auto line = walk.next()) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(line->slotsHad); ++k) {
            const std::string_view slot = line->slotText[k];
            if (slot.empty()) {
                const std::size_t at = line->placeOf(slot);
                if (line->ownReach[k])
                    places.add(places.own, at);
                else if (line->firstOfDecade)
                    places.add(places.onceLonger, at);
                else if (line->reached(k))
                    places.add(places.lastLine, at);
            } else if (isBlank(slot)) {
                continue;
            } else if (line->reached(k)) {
                turns.listed(slot);
                if (!line->firstOfDecade)
                    lineToMend = line->number;
            } else if (line->firstOfDecade) {
                turns.listedOnceLonger(slot);
            }
        }
    }

    std::vector<Edit> edits;
    std::optional<std::size_t> pending;
    // Puts the words in turn into these places, as long as there are both.
    const auto fill = [&](const std::vector<std::size_t>& at) {
        for (const std::size_t place : at) {
            if (!pending)
                pending = turns.next();
            if (!pending)
                return;
            edits.push_back({place, 0, words[*pending]});
            pending.reset();
        }
        if (!pending)
            pending = turns.next();
    };
    const auto done = [&](std::string appended = {}) {
        WordsAdded added;
        if (!edits.empty() || !appended.empty())
            walk.rewrite(bytes, std::move(edits), appended);
        added.text = std::move(bytes);
        added.fates = std::move(turns).fates();
        return added;
    };

    fill(places.own);
    if (!pending)
        return done();
    auto block = walk.nextBlockNumber();
    if (!block) {
        turns.noPlaceFrom(*pending, WordFate::NoRoom);
        return done();
    }
    if (lineToMend) {
        // The empty slots a draw reaches, rather than a new line that would lose words.
        fill(places.lastLine);
        if (!pending)
            return done();
        turns.noPlaceFrom(*pending, WordFate::LineToMend);
        // Numbered as the file shows it after this command: a rewrite drops the lines above the
        // list.
        const std::size_t number = *lineToMend - (edits.empty() ? 0 : linesBeforeList(bytes));
        WordsAdded refused = done();
        refused.lineToMend = number;
        return refused;
    }
    // The first new line raises the slot count: every first line of a marker then has all its
    // slots in reach of its own numbers, and what they hold is in the list.
    std::string appended;
    std::array<std::string_view, kSlotsPerLine> first{words[*pending]};
    pending.reset();
    turns.lengthened();
    fill(places.onceLonger);
    std::size_t count = 1;
    for (; pending && count < first.size(); ++count) {
        first[count] = words[*pending];
        pending = turns.next();
    }
    appendBlockLine(appended, *block, {first.data(), count});
    for (*block += 10; pending; *block += 10) {
        if (*block > kLargestMarker) {
            turns.noPlaceFrom(*pending, WordFate::NoRoom);
            break;
        }
        std::array<std::string_view, kSlotsPerLine> line{words[*pending]};
        std::size_t filled = 1;
        for (pending = turns.next(); pending && filled < line.size(); pending = turns.next())
            line[filled++] = words[*pending];
        appendBlockLine(appended, *block, {line.data(), filled});
    }
    return done(std::move(appended));
}

CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display,
                        const WordBatch& words, std::optional<std::string_view> initialText,
                        CommandFates* fatesOut)
{
    const auto change = [](std::string& bytes, const WordBatch& batch) {
        WordsAdded result = withWordsAdded(std::move(bytes), batch);
        bytes = std::move(result.text);
        return CommandFates{std::move(result.fates), result.lineToMend};
    };
    return runWordCommand(
        dictionary, display,
        {messages::kAddCaption, change, messages::kAddRefusalTitle, messages::kAddRefusal}, words,
        initialText, fatesOut);
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return addWords(dictionary, display, askWords(display, messages::kAddCaption, 1));
}

} // namespace zorva
