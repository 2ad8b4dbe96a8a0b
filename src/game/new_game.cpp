// The draw: one number, one partial read of the file up to the line it reaches. When that slot is
// blank, one full pass picks uniformly among the numbers that reach a filled slot, so the cost
// stays bounded however few words are left.
#include "game/new_game.h"

#include "game/characters.h"
#include "display/messages.h"

#include <unordered_set>

namespace zorva {
namespace {

int slotOfNumber(std::int64_t number)
{
    const int units = static_cast<int>(number % 10);
    return units == 0 ? kSlotsPerLine : units;
}

// The decade d whose marker " <10d>" this is, or 0 when it is not such a marker.
std::int64_t decadeOfMarker(std::string_view marker)
{
    if (marker.size() < 3 || marker.size() > 12 || marker[0] != ' ' || marker[1] < '1' ||
        marker[1] > '9' || marker.back() != '0')
        return 0;
    std::int64_t value = 0;
    for (const char c : marker.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value / 10;
}

// How many numbers from first to last end in the digit units.
std::int64_t countEndingIn(std::int64_t first, std::int64_t last, int units)
{
    if (last < first)
        return 0;
    const auto upTo = [units](std::int64_t n) { return n < units ? 0 : (n - units) / 10 + 1; };
    return upTo(last) - upTo(first - 1);
}

struct FilledDraw {
    bool readable = false;
    std::optional<std::string> word;
};

// Picks one number uniformly among those from 10 to slotCount + 9 whose slot is not blank, in
// one pass, by weighted reservoir sampling: each line that a decade of numbers reaches offers
// its slots as it goes by; numbers whose marker no line carries reach the last line, which
// offers its slots at the end, weighted by how many such numbers end in each digit.
FilledDraw drawAmongFilled(const Dictionary& dictionary, std::int32_t slotCount,
                           RandomSource& random)
{
    FilledDraw result;
    if (slotCount <= 0) {
        result.readable = dictionary.scan([](std::string_view) { return false; });
        return result;
    }
    const std::int64_t lastNumber = std::int64_t{slotCount} + 9;
    const std::int64_t lastDecade = lastNumber / 10;

    std::unordered_set<std::int64_t> decadesSeen;
    std::int64_t reachedByLines[kSlotsPerLine] = {}; // numbers reaching a line, by last digit
    std::uint64_t totalWeight = 0;
    std::string lastLine;

    const auto offer = [&](std::string_view slot, std::uint64_t weight) {
        if (weight == 0 || isBlank(slot))
            return;
        totalWeight += weight;
        if (random.below(totalWeight) < weight)
            result.word = std::string(slot);
    };

    result.readable = dictionary.scan([&](std::string_view line) {
        lastLine.assign(line);
        const auto marker = markerOf(line);
        if (!marker)
            return true;
        const std::int64_t decade = decadeOfMarker(*marker);
        if (decade < 1 || decade > lastDecade || !decadesSeen.insert(decade).second)
            return true;
        const std::int64_t top = std::min(lastNumber, decade * 10 + 9);
        for (std::int64_t number = decade * 10; number <= top; ++number) {
            ++reachedByLines[number % 10];
            offer(slotOf(line, slotOfNumber(number)), 1);
        }
        return true;
    });
    if (!result.readable)
        return result;

    for (int units = 0; units < 10; ++units) {
        const std::int64_t unmatched = countEndingIn(10, lastNumber, units) - reachedByLines[units];
        offer(slotOf(lastLine, units == 0 ? kSlotsPerLine : units),
              static_cast<std::uint64_t>(unmatched));
    }
    return result;
}

void startWith(GameState& game, DisplayOperations& display, std::string word)
{
    game.secretWord = std::move(word);
    display.setWordCaption(game.secretWord);
    game.wordLength = charactersOf(game.secretWord).size();
    game.maskedWord.reserve(2 * game.wordLength);
    for (std::size_t i = 0; i < game.wordLength; ++i)
        game.maskedWord += " _";
    display.setMaskCaption(game.maskedWord);
    display.setNewGameEnabled(false);
}

} // namespace

SlotAddress addressOf(std::int64_t slotNumber)
{
    std::string text = markerText(slotNumber);
    text.back() = '0';
    return {std::move(text), slotOfNumber(slotNumber)};
}

std::optional<std::string> slotAt(const Dictionary& dictionary, std::int64_t slotNumber)
{
    const SlotAddress address = addressOf(slotNumber);
    std::string dictLine;
    bool found = false;
    const bool readable = dictionary.scan([&](std::string_view line) {
        dictLine.assign(line);
        found = markerOf(line) == std::optional<std::string_view>(address.wantedMarker);
        return !found;
    });
    if (!readable)
        return std::nullopt;
    return std::string(slotOf(dictLine, address.slot));
}

NewGameOutcome newGame(GameState& game, DisplayOperations& display, const Dictionary& dictionary,
                       std::int32_t slotCount, RandomSource& random)
{
    game.maskedWord.clear();
    for (int k = 0; k < kStrokeCount; ++k)
        display.setStrokeColour(k, kErased);
    display.setHeadColour(kErased);

    const auto unreadable = [&] {
        display.showMessage(messages::kGameTitle, messages::unreadable(dictionary.path().string()),
                            MessageIcon::Critical);
        return NewGameOutcome::Unreadable;
    };

    if (slotCount > 0) {
        const auto number =
            10 + static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(slotCount)));
        auto word = slotAt(dictionary, number);
        if (!word)
            return unreadable();
        if (!isBlank(*word)) {
            startWith(game, display, std::move(*word));
            return NewGameOutcome::Started;
        }
    }

    FilledDraw draw = drawAmongFilled(dictionary, slotCount, random);
    if (!draw.readable)
        return unreadable();
    if (!draw.word) {
        display.showMessage(messages::kGameTitle, messages::kNoWord, MessageIcon::Critical);
        return NewGameOutcome::NoWord;
    }
    startWith(game, display, std::move(*draw.word));
    return NewGameOutcome::Started;
}

} // namespace zorva
