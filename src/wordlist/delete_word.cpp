/*
 * Deletes a batch of words from the list's bytes. One walk over the marked lines records a cut for
 * each slot that holds a given word, and all the cuts are applied in one rewrite. Each word then
 * gets its fate from whether its first occurrence in the batch was cut. deleteWord asks for one
 * word and passes it to deleteWords, which hands that change to runWordCommand.
 */
#include "wordlist/delete_word.h"

#include "display/messages.h"

namespace zorva {

std::vector<WordFate> deleteWordsFrom(std::string& bytes, const WordBatch& words)
{
    std::vector<bool> deleted(words.size());
    std::vector<Edit> cuts;
    const auto cutIfGiven = [&](const ListLine& line, std::string_view slot) {
        if (!words.mayHold(slot))
            return; // most of a list's words, answered before an optional is made for them
        const auto first = words.find(slot);
        if (!first)
            return;
        // Marks the first occurrence of the word in the batch, so later duplicates read it through
        // firstOf below.
        deleted[*first] = true;
        // Empties the slot with an empty replacement of its bytes; cuts wait until the walk ends.
        cuts.push_back({line.placeOf(slot), slot.size(), {}});
    };
    ListWalk walk(bytes);
    while (const auto line = walk.next()) {
        if (!carriesMarker(line->text))
            continue;
        for (std::size_t k = 0; k < static_cast<std::size_t>(line->slotsHad); ++k)
            cutIfGiven(*line, line->slotText[k]);
        line->forEachSlotBeyond([&](std::string_view slot) { cutIfGiven(*line, slot); });
    }
    if (!cuts.empty())
        walk.rewrite(bytes, std::move(cuts));
    std::vector<WordFate> fates;
    fates.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t first = words.firstOf(i);
        // A batch {a, b, a} where only a was found gives Taken, Refused, Repeated; an unfound
        // duplicate stays Refused.
        fates.push_back(!deleted[first] ? WordFate::Refused
                        : first == i    ? WordFate::Taken
                                        : WordFate::Repeated);
    }
    return fates;
}

CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           const WordBatch& words)
{
    const auto change = [](std::string& bytes, const WordBatch& batch) {
        return CommandFates{deleteWordsFrom(bytes, batch)};
    };
    return runWordCommand(
        dictionary, display,
        {messages::kDeleteCaption, change, messages::kDeleteRefusalTitle, messages::kDeleteRefusal},
        words);
}

CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return deleteWords(dictionary, display, askWords(display, messages::kDeleteCaption, 1));
}

} // namespace zorva
