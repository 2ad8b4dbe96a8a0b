#include "wordlist/delete_word.h"

namespace zorva {

std::optional<std::vector<std::string>> withWordDeleted(std::vector<std::string> lines,
                                                        std::string_view word)
{
    const std::string key = "," + std::string(word) + ",";
    for (auto& line : lines) {
        const auto at = line.find(key);
        if (at != std::string::npos) {
            line.erase(at + 1, word.size());
            return lines;
        }
    }
    return std::nullopt;
}

CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return runWordCommand(dictionary, display,
                          {"Suppression", withWordDeleted, "HEM, HEM...", "Ce mot est inconnu !"});
}

} // namespace zorva
