/*
 * Walks a word list line by line. It reports malformed lines, decade markers that are repeated or
 * out of order, and slots that are beyond the tenth, rejected by the storage check, duplicated or
 * unreached, each prefixed with its line number. At the same time it counts the distinct words
 * that some draw reaches. The file also formats the check's closing count line and a French age
 * for leftover files.
 */
#include "cli/list_check.h"

#include "wordlist/list_format.h"
#include "wordlist/word_commands.h"

#include <absl/container/flat_hash_map.h>
#include <cstdint>

namespace zorva::cli {
namespace {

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

// Units are truncated and the plural s is added only above 1: 7199 seconds gives 7199 / 3600 = 1,
// so "il y a 1 heure".
std::string agoText(std::chrono::seconds age)
{
    const auto count = [](long long n, const char* unit) {
        return "il y a " + std::to_string(n) + " " + unit + (n > 1 ? "s" : "");
    };
    const long long seconds = age.count();
    if (seconds < 60)
        return "il y a moins d'une minute";
    if (seconds < 3600)
        return count(seconds / 60, "minute");
    if (seconds < 86400)
        return count(seconds / 3600, "heure");
    return count(seconds / 86400, "jour");
}

std::size_t checkList(std::string_view bytes,
                      const std::function<void(const std::string& problem)>& tell)
{
    absl::flat_hash_map<std::int64_t, std::size_t> markerLines;
    // Each word once: the line it first stands on, and whether a draw reaches it somewhere (a
    // list of more than 2^32 lines would be some 40 GB).
    struct Seen {
        std::uint32_t line;
        bool reached;
    };
    absl::flat_hash_map<std::string_view, Seen> seen;
    std::size_t drawable = 0;
    std::int64_t expected = 10;
    ListWalk walk(bytes);
    while (const auto line = walk.next()) {
        // A blank line changes nothing for the draw or the commands (editors leave them).
        if (isBlank(line->text))
            continue;
        const std::string prefix = "ligne " + std::to_string(line->number) + " : ";
        const auto say = [&](const std::string& what) { tell(prefix + what); };
        // A zero block is treated as no marker: the line is reported as malformed and skips the
        // marker checks.
        const std::int64_t block = line->decade * 10;
        if (block == 0 || line->slotsHad != kSlotsPerLine || !line->beyond.empty()) {
            say("ce n'est pas une ligne de mots : il faut une espace, un multiple de 10, une "
                "virgule, puis dix cases suivies chacune d'une virgule");
        }
        if (block != 0) {
            // A repeated marker is told on each later line and leaves the first line's entry in
            // place, while expected still advances below.
            if (const auto marked = markerLines.find(block); marked != markerLines.end()) {
                say("repère " + std::to_string(block) + " déjà vu à la ligne " +
                    std::to_string(marked->second) + " : ses numéros vont là-bas");
            } else {
                if (block != expected) {
                    say("repère " + std::to_string(block) +
                        " hors de sa place : " + std::to_string(expected) + " attendu");
                }
                markerLines.emplace(block, line->number);
            }
            expected = std::max(expected, block + 10);
        }

        // The ten slots, then those beyond, which no draw reaches.
        std::size_t k = 0;
        const auto checkSlot = [&](std::string_view word) {
            // The number counts from 1 across the ten slots and then those beyond, so 11 and up
            // mark slots no draw reaches.
            const std::size_t number = ++k;
            if (isBlank(word))
                return;
            if (number > static_cast<std::size_t>(kSlotsPerLine)) {
                say(quoted(word) + " est au-delà de la dixième case : aucun tirage ne l'atteint");
                return;
            }
            if (!isStorableWord(word)) {
                say(quoted(word) +
                    " contient autre chose que les lettres A à Z : il ne peut jamais être deviné");
            }
            const bool reachedHere = line->reached(number - 1);
            // Only the first occurrence is stored, so later duplicates cite that line. A word adds
            // to drawable once, at the first occurrence that a draw reaches.
            const auto [entry, first] =
                seen.try_emplace(word, Seen{static_cast<std::uint32_t>(line->number), false});
            if (reachedHere && !entry->second.reached) {
                entry->second.reached = true;
                ++drawable;
            }
            if (!first)
                say(quoted(word) + " figure déjà à la ligne " + std::to_string(entry->second.line));
            if (!reachedHere)
                say(quoted(word) + " (case " + std::to_string(number) +
                    ") n'est atteint par aucun tirage");
        };
        for (std::size_t slot = 0; slot < static_cast<std::size_t>(line->slotsHad); ++slot)
            checkSlot(line->slotText[slot]);
        line->forEachSlotBeyond(checkSlot);
    }
    return drawable;
}

} // namespace zorva::cli
