#include "cli/list_check.h"

#include "wordlist/list_format.h"
#include "wordlist/word_commands.h"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <climits>
#include <cstdint>
#include <new>
#include <optional>

namespace zorva::cli {
namespace {

// The block number of a well-written marker (" 10", " 20", ...), or 0.
std::int64_t blockNumberOf(std::string_view marker)
{
    if (marker.size() < 3 || marker.size() > 12 || marker[0] != ' ' || marker[1] == '0')
        return 0;
    const std::int64_t number = leadingNumber(marker);
    return number % 10 == 0 && markerText(number) == marker ? number : 0;
}

// The words of the list checked, each once: the line it first stands on, and whether a draw
// reaches it somewhere. A word is kept as the place of its slot in the text (four bytes, not a
// view of sixteen), and the two facts share four bytes, so that a list of short words costs
// about as much again as its text.
class SeenWords {
public:
    explicit SeenWords(std::string_view text) : m_text(text), m_words(0, Hash{text}, Equal{text})
    {
        if (text.size() > UINT32_MAX)
            throw std::bad_alloc(); // past what four-byte places address
    }

    /// Notes the word of the slot that starts at place, on that line; the line it was first
    /// seen on, when it was.
    std::optional<std::size_t> note(std::size_t place, std::size_t line, bool reached)
    {
        const auto at = static_cast<std::uint32_t>(place);
        const auto [entry, inserted] =
            m_words.try_emplace(at, static_cast<std::uint32_t>(line) & kLineBits);
        if (reached && (entry->second & kReached) == 0) {
            entry->second |= kReached;
            ++m_drawable;
        }
        if (inserted)
            return std::nullopt;
        return entry->second & kLineBits;
    }

    std::size_t drawable() const { return m_drawable; }

private:
    static constexpr std::uint32_t kReached = 1U << 31;
    static constexpr std::uint32_t kLineBits = kReached - 1;

    struct Hash {
        std::string_view text;
        std::size_t operator()(std::uint32_t place) const
        {
            return absl::Hash<std::string_view>{}(slotStartingAt(text, place));
        }
    };
    struct Equal {
        std::string_view text;
        bool operator()(std::uint32_t a, std::uint32_t b) const
        {
            return slotStartingAt(text, a) == slotStartingAt(text, b);
        }
    };

    std::string_view m_text;
    absl::flat_hash_map<std::uint32_t, std::uint32_t, Hash, Equal> m_words;
    std::size_t m_drawable = 0;
};

std::string quoted(std::string_view text)
{
    return "« " + std::string(text) + " »";
}

} // namespace

std::string drawableLine(std::size_t drawable)
{
    if (drawable == 0)
        return "Aucun mot ne peut être tiré.";
    if (drawable == 1)
        return "1 mot peut être tiré.";
    return std::to_string(drawable) + " mots peuvent être tirés.";
}

std::size_t checkList(std::string_view text, std::size_t firstLine,
                      const std::function<void(const std::string& problem)>& tell)
{
    const DrawReach reach(text);
    absl::flat_hash_map<std::int64_t, std::size_t> markerLines;
    SeenWords seen(text);
    std::int64_t expected = 10;
    LineReader reader(text);
    for (std::size_t i = 0; const auto line = reader.next(); ++i) {
        // A blank line changes nothing for the draw or the commands (editors leave them).
        if (isBlank(line->text))
            continue;
        const std::size_t number = firstLine + i;
        const std::string prefix = "ligne " + std::to_string(number) + " : ";
        const auto say = [&](const std::string& what) { tell(prefix + what); };
        const auto marker = markerOf(line->text);
        const std::int64_t block = marker ? blockNumberOf(*marker) : 0;
        const auto reached = reach.reachedSlots(*line);

        int slotCount = 0;
        SlotReader slots(line->text);
        for (auto slot = slots.next(); slot; slot = slots.next())
            slotCount = slot->number;
        if (block == 0 || slotCount != kSlotsPerLine || !slots.tail().empty()) {
            say("ce n'est pas une ligne de mots : il faut une espace, un multiple de 10, une "
                "virgule, puis dix cases suivies chacune d'une virgule");
        }
        if (block != 0) {
            if (const auto marked = markerLines.find(block); marked != markerLines.end()) {
                say("repère " + std::to_string(block) + " déjà vu à la ligne " +
                    std::to_string(marked->second) + " : ses numéros vont là-bas");
            } else {
                if (block != expected) {
                    say("repère " + std::to_string(block) +
                        " hors de sa place : " + std::to_string(expected) + " attendu");
                }
                markerLines.emplace(block, number);
            }
            expected = std::max(expected, block + 10);
        }

        SlotReader words(line->text);
        for (auto slot = words.next(); slot; slot = words.next()) {
            const std::string_view word = slot->text;
            if (isBlank(word))
                continue;
            if (slot->number > kSlotsPerLine) {
                say(quoted(word) + " est au-delà de la dixième case : aucun tirage ne l'atteint");
                continue;
            }
            if (!isStorableWord(word)) {
                say(quoted(word) +
                    " contient autre chose que les lettres A à Z : il ne peut jamais être deviné");
            }
            const bool reachedHere = reached.test(static_cast<std::size_t>(slot->number - 1));
            if (const auto first = seen.note(line->start + slot->start, number, reachedHere))
                say(quoted(word) + " figure déjà à la ligne " + std::to_string(*first));
            if (!reachedHere)
                say(quoted(word) + " (case " + std::to_string(slot->number) +
                    ") n'est atteint par aucun tirage");
        }
    }
    return seen.drawable();
}

CheckReport checkList(std::string_view text, std::size_t firstLine)
{
    CheckReport report;
    report.drawable = checkList(text, firstLine, [&report](const std::string& problem) {
        report.problems.push_back(problem);
    });
    return report;
}

} // namespace zorva::cli
