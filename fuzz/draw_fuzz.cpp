// Arbitrary file bytes: the slot count read from the end agrees with a whole reading, the walk's
// reach with the draw's addressing number by number on every slot, and a draw
// gives a word of the list (one that --list prints), or says there is none exactly when --check
// counts none.
#include "cli/list_check.h"
#include "fuzz_support.h"
#include "game/new_game.h"
#include "list_model.h"

#include <cstdint>
#include <map>
#include <set>

namespace {

using namespace zorva;

class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t below(std::uint64_t bound) override
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (m_state >> 11) % bound;
    }

private:
    std::uint64_t m_state;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto& file = fuzz::scratchFile();
    fuzz::writeBytes(file, bytes);
    const Dictionary dictionary(file);

    const auto lines = splitLines(bytes);
    const std::int32_t slotCount = dictionary.slotCount();
    // The slot count of the whole text, as every other reader reads it.
    const std::string_view list = bytes.substr(listStart(bytes));
    ZORVA_CHECK(slotCount == slotCountOf(list));
    // The walk's reach is the draw's: each slot weighs the numbers whose address is that slot.
    std::set<std::string, std::less<>> listed;
    ListWalk walk(bytes);
    ZORVA_CHECK(walk.slotCount() == slotCount);
    std::map<std::pair<const char*, int>, std::uint64_t> byNumbers;
    if (slotCount <= 3000) {
        for (std::int64_t number = 10; number <= std::int64_t{slotCount} + 9; ++number) {
            const auto line = lineReachedBy(list, number);
            ZORVA_CHECK(line);
            const int slot = addressOf(number).slot;
            if (slot <= static_cast<int>(model::slotsHad(std::string(*line))))
                ++byNumbers[{line->data(), slot}];
        }
    }
    while (const auto line = walk.next()) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
            if (slotCount <= 3000) {
                const auto at = byNumbers.find({line->text.data(), static_cast<int>(k) + 1});
                ZORVA_CHECK(line->numbers(k) == (at == byNumbers.end() ? 0 : at->second));
            }
            if (line->reached(k) && !isBlank(line->slotText[k]))
                listed.emplace(line->slotText[k]);
        }
    }
    const std::size_t counted = cli::checkList(bytes, [](const std::string&) {});
    ZORVA_CHECK(counted == listed.size());

    NullDisplay display;
    GameState game;
    FixedRandom random(size);
    const NewGameOutcome outcome = newGame(game, display, dictionary, random);
    ZORVA_CHECK(outcome != NewGameOutcome::Unreadable);
    ZORVA_CHECK((outcome == NewGameOutcome::Started) == (counted > 0));
    if (outcome == NewGameOutcome::Started) {
        ZORVA_CHECK(listed.count(game.secretWord) == 1);
        ZORVA_CHECK(!isBlank(game.secretWord));
        ZORVA_CHECK(display.word == game.secretWord);
        bool inFile = false;
        for (const auto& line : lines)
            for (int k = 1; k <= kSlotsPerLine && !inFile; ++k)
                inFile = slotOf(line, k) == game.secretWord;
        ZORVA_CHECK(inFile);
    } else if (slotCount <= 300) {
        // No number from 10 to slotCount + 9 reaches a filled slot.
        for (std::int64_t number = 10; number <= std::int64_t{slotCount} + 9; ++number) {
            const auto word = slotAt(dictionary, number);
            ZORVA_CHECK(word && isBlank(*word));
        }
    }
    return 0;
}
