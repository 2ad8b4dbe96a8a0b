#include "wordlist/word_commands.h"

#include "display/messages.h"

#include <algorithm>

namespace zorva {

bool isStorableWord(std::string_view word)
{
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::size_t findPair(std::string_view text, std::size_t from, char first, char second)
{
    // glibc's memmem takes a two-byte needle one byte at a time, and a longer one with skips
    // that commas and letters, dense in a list, keep short: 32 bytes tested at once here, in a
    // loop the compiler turns into vector compares, is several times faster on a list of a
    // million words (bench/dictionary_bench.cpp, BM_FindEmptyPair and BM_FindWord beside memmem).
    constexpr std::size_t kBlock = 32;
    const char* const data = text.data();
    std::size_t i = from;
    for (; i + kBlock < text.size(); i += kBlock) {
        unsigned char pair = 0;
        for (std::size_t j = 0; j < kBlock; ++j)
            pair |=
                static_cast<unsigned char>((data[i + j] == first) & (data[i + j + 1] == second));
        if (pair)
            break;
    }
    for (; i + 1 < text.size(); ++i) {
        if (data[i] == first && data[i + 1] == second)
            return i;
    }
    return std::string_view::npos;
}

std::size_t findWordSlot(std::string_view text, std::string_view word)
{
    if (word.empty()) {
        const std::size_t at = findPair(text, 0, ',', ',');
        return at == std::string_view::npos ? at : at + 1;
    }
    // Candidates are the places where a comma precedes the word's first letter.
    for (std::size_t at = findPair(text, 0, ',', word[0]); at != std::string_view::npos;
         at = findPair(text, at + 1, ',', word[0])) {
        const std::string_view rest = text.substr(at + 1);
        if (rest.size() > word.size() && rest.starts_with(word) && rest[word.size()] == ',')
            return at + 1;
    }
    return std::string_view::npos;
}

void tellFailure(const Dictionary& dictionary, DisplayOperations& display, UpdateResult result)
{
    if (result == UpdateResult::Unreadable)
        display.showMessage(messages::kGameTitle,
                            messages::unreadable(dictionary.location().read.string()),
                            MessageIcon::Critical);
    else if (result == UpdateResult::Unwritable)
        display.showMessage(messages::kGameTitle,
                            messages::unwritable(dictionary.location().write.string()),
                            MessageIcon::Critical);
}

CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command, std::size_t count,
                              std::optional<std::string_view> initialText)
{
    // The dialog is modal: the words are asked for before the lock is taken, and every box is
    // shown after it has been let go, so that no other copy of the game waits on a player.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        std::string word = display.askWord(command.caption);
        if (isStorableWord(word))
            words.push_back(std::move(word));
    }
    if (words.empty())
        return CommandOutcome::Cancelled;
    std::vector<bool> taken;
    const UpdateResult result = dictionary.update(
        [&](std::string& text) {
            taken = command.change(text, words);
            return std::find(taken.begin(), taken.end(), true) != taken.end();
        },
        initialText);
    tellFailure(dictionary, display, result);
    switch (result) {
    case UpdateResult::Unreadable:
        return CommandOutcome::Unreadable;
    case UpdateResult::Unwritable:
        return CommandOutcome::Unwritable;
    case UpdateResult::Written:
    case UpdateResult::Unchanged:
        break;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!taken[i])
            display.showMessage(command.refusalTitle,
                                messages::aboutWord(words[i], command.refusalReason),
                                MessageIcon::Information);
    }
    return result == UpdateResult::Written ? CommandOutcome::Changed : CommandOutcome::Refused;
}

} // namespace zorva
