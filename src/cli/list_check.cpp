#include "cli/list_check.h"

#include "wordlist/dictionary.h"
#include "wordlist/word_commands.h"

#include <unordered_map>
#include <unordered_set>

namespace zorva::cli {
namespace {

// The fields of a line: the marker before the first comma, then each text that a comma ends;
// what follows the last comma is the tail.
struct Fields {
    std::string_view marker;
    std::vector<std::string_view> slots;
    std::string_view tail;
    bool hasComma = false;
};

Fields fieldsOf(std::string_view line)
{
    Fields fields;
    auto comma = line.find(',');
    if (comma == std::string_view::npos) {
        fields.tail = line;
        return fields;
    }
    fields.hasComma = true;
    fields.marker = line.substr(0, comma);
    for (std::size_t start = comma + 1;;) {
        comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.tail = line.substr(start);
            return fields;
        }
        fields.slots.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// The block number of a well-written marker (" 10", " 20", ...), or 0.
long long blockNumberOf(std::string_view marker)
{
    if (marker.size() < 3 || marker.size() > 12 || marker[0] != ' ' || marker[1] == '0')
        return 0;
    long long number = 0;
    for (const char c : marker.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number % 10 == 0 ? number : 0;
}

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

CheckReport checkList(std::string_view joinedText, std::size_t firstLine)
{
    CheckReport report;
    const auto reachable = reachableSlots(joinedText);

    std::unordered_map<long long, std::size_t> markerLines;
    std::unordered_map<std::string_view, std::size_t> wordLines;
    long long expected = 10;
    std::unordered_set<std::string_view> drawable;
    LineReader reader(joinedText);
    for (std::size_t i = 0; const auto line = reader.next(); ++i) {
        // A blank line changes nothing for the draw or the commands (editors leave them).
        if (isBlank(line->text))
            continue;
        const std::size_t number = firstLine + i;
        const std::string prefix = "ligne " + std::to_string(number) + " : ";
        const auto say = [&](const std::string& what) { report.problems.push_back(prefix + what); };
        const Fields fields = fieldsOf(line->text);
        const long long block = fields.hasComma ? blockNumberOf(fields.marker) : 0;

        if (block == 0 || fields.slots.size() != 10 || !fields.tail.empty()) {
            say("ce n'est pas une ligne de mots : il faut une espace, un multiple de 10, une "
                "virgule, puis dix cases suivies chacune d'une virgule");
        }
        if (block != 0) {
            if (const auto seen = markerLines.find(block); seen != markerLines.end()) {
                say("repère " + std::to_string(block) + " déjà vu à la ligne " +
                    std::to_string(seen->second) + " : ses numéros vont là-bas");
            } else {
                if (block != expected) {
                    say("repère " + std::to_string(block) +
                        " hors de sa place : " + std::to_string(expected) + " attendu");
                }
                markerLines.emplace(block, number);
            }
            expected = std::max(expected, block + 10);
        }

        for (std::size_t k = 0; k < fields.slots.size(); ++k) {
            const std::string_view word = fields.slots[k];
            if (isBlank(word))
                continue;
            if (k >= 10) {
                say(quoted(word) + " est au-delà de la dixième case : aucun tirage ne l'atteint");
                continue;
            }
            if (!isStorableWord(word)) {
                say(quoted(word) +
                    " contient autre chose que les lettres A à Z : il ne peut jamais être deviné");
            }
            if (const auto seen = wordLines.find(word); seen != wordLines.end()) {
                say(quoted(word) + " figure déjà à la ligne " + std::to_string(seen->second));
            } else {
                wordLines.emplace(word, number);
            }
            if (i < reachable.size() && reachable[i].test(k))
                drawable.insert(word);
            else
                say(quoted(word) + " (case " + std::to_string(k + 1) +
                    ") n'est atteint par aucun tirage");
        }
    }
    report.drawable = drawable.size();
    return report;
}

} // namespace zorva::cli
