// Arbitrary file bytes: the slot count read from the end agrees with a whole reading, and a draw
// gives a word of the list (one that --list prints), or says there is none exactly when --check
// counts none.
#include "cli/list_check.h"
#include "fuzz_support.h"
#include "game/new_game.h"
#include "list_model.h"

#include <cstdint>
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
    const auto text = dictionary.readText();
    ZORVA_CHECK(text);
    ZORVA_CHECK(slotCount == slotCountOf(*text));
    std::set<std::string, std::less<>> listed;
    forEachListedWord(*text, [&](std::string_view word) { listed.emplace(word); });
    const std::size_t counted = cli::checkList(*text, 1, [](const std::string&) {});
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
