// The draw: one read of the file, one number and the line it reaches. When that slot is blank,
// one pass over the lines weighs every filled slot by the numbers that reach it, so the cost
// stays bounded however few words are left.
#include "game/new_game.h"

#include "display/messages.h"
#include "game/characters.h"
#include "wordlist/word_commands.h"

namespace zorva {
namespace {

std::string_view slotReachedBy(std::string_view text, std::int64_t number)
{
    const auto line = lineReachedBy(text, number);
    return line ? slotOf(*line, addressOf(number).slot) : std::string_view();
}

// A number drawn uniformly among those from 10 to slotCount + 9 that reach a filled slot: each
// filled slot weighs as many numbers as reach it.
std::optional<std::string_view> drawAmongFilled(std::string_view bytes, RandomSource& random)
{
    const auto forEachFilled = [&](const auto& visit) {
        ListWalk walk(bytes);
        while (const auto line = walk.next()) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(line->slotsHad); ++k) {
                const std::uint64_t weight = line->numbers(k);
                if (weight > 0 && !isBlank(line->slotText[k]) && !visit(line->slotText[k], weight))
                    return;
            }
        }
    };
    std::uint64_t total = 0;
    forEachFilled([&](std::string_view, std::uint64_t weight) {
        total += weight;
        return true;
    });
    if (total == 0)
        return std::nullopt;
    std::uint64_t chosen = random.below(total);
    std::optional<std::string_view> word;
    forEachFilled([&](std::string_view slot, std::uint64_t weight) {
        if (chosen < weight) {
            word = slot;
            return false;
        }
        chosen -= weight;
        return true;
    });
    return word;
}

std::string_view listOf(std::string_view bytes)
{
    return bytes.substr(listStart(bytes));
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

std::optional<std::string> slotAt(const Dictionary& dictionary, std::int64_t slotNumber)
{
    const auto bytes = dictionary.readBytes();
    if (!bytes)
        return std::nullopt;
    return std::string(slotReachedBy(listOf(*bytes), slotNumber));
}

NewGameOutcome newGame(GameState& game, DisplayOperations& display, const Dictionary& dictionary,
                       RandomSource& random)
{
    game.maskedWord.clear();
    for (int k = 0; k < kStrokeCount; ++k)
        display.setStrokeColour(k, kErased);
    display.setHeadColour(kErased);

    // The file's bytes as they stand, from where the list starts: every reader of the list reads
    // the same lines in them as in the joined text, without the pass that joins it.
    const auto bytes = dictionary.readBytes();
    if (!bytes) {
        tellFailure(dictionary, display, UpdateResult::Unreadable);
        return NewGameOutcome::Unreadable;
    }
    const std::string_view list = listOf(*bytes);
    const std::int32_t slotCount = slotCountOf(list);
    if (slotCount > 0) {
        const auto number =
            10 + static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(slotCount)));
        const std::string_view word = slotReachedBy(list, number);
        if (!isBlank(word)) {
            startWith(game, display, std::string(word));
            return NewGameOutcome::Started;
        }
    }
    const auto word = drawAmongFilled(*bytes, random);
    if (!word) {
        display.showMessage(messages::kGameTitle, messages::kNoWord, MessageIcon::Critical);
        return NewGameOutcome::NoWord;
    }
    startWith(game, display, std::string(*word));
    return NewGameOutcome::Started;
}

} // namespace zorva
