#include "cli/command_line.h"

#include "cli/list_check.h"
#include "cli/terminal_display.h"
#include "cli/word_import.h"
#include "display/messages.h"
#include "version.h"
#include "wordlist/add_words.h"
#include "wordlist/delete_word.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

namespace zorva::cli {
namespace {

// What the word-entry dialog would hand over for this text: letters a to z or A to Z, at most
// fifteen, in capitals; nothing for anything else.
std::optional<std::string> asDialogWord(std::string_view text)
{
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    std::string word;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z')
            word += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            word += c;
        else
            return std::nullopt;
    }
    return word;
}

// The first list of a brand-new file: one block line, all its slots empty.
constexpr std::string_view kNewList = " 10,,,,,,,,,,,";

int statusOf(const TerminalDisplay& display, bool skipped)
{
    if (display.failures() > 0)
        return kFailure;
    return skipped || display.refusals() > 0 ? kSomethingRefused : kSuccess;
}

std::optional<std::string> readListText(const Dictionary& dictionary, std::ostream& err)
{
    auto text = dictionary.readText();
    if (!text)
        err << "zorva: " << oneLine(messages::unreadable(dictionary.location().read.string()))
            << '\n';
    return text;
}

int listWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto text = readListText(dictionary, err);
    if (!text)
        return kFailure;
    for (std::size_t lineStart = 0; lineStart <= text->size();) {
        auto lineEnd = text->find("\r\n", lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text->size();
        const std::string_view line(text->data() + lineStart, lineEnd - lineStart);
        for (int k = 1; k <= kSlotsPerLine; ++k) {
            const std::string_view slot = slotOf(line, k);
            if (!isBlank(slot))
                out << slot << '\n';
        }
        lineStart = lineEnd + 2;
    }
    return kSuccess;
}

int checkWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto text = readListText(dictionary, err);
    if (!text)
        return kFailure;
    const CheckReport report = checkList(*text);
    for (const auto& problem : report.problems)
        out << problem << '\n';
    out << drawableLine(report.drawable) << '\n';
    return report.problems.empty() ? kSuccess : kSomethingRefused;
}

int changeWords(const Options& options, const Dictionary& dictionary, std::ostream& err)
{
    std::vector<std::string> words;
    bool skipped = false;
    for (const auto& text : options.words) {
        if (auto word = asDialogWord(text)) {
            words.push_back(std::move(*word));
        } else {
            err << "zorva: Mot : " << text
                << " refusé : seules les lettres a à z sont acceptées, 15 au plus.\n";
            skipped = true;
        }
    }
    TerminalDisplay display(err, words);
    if (!words.empty()) {
        if (options.action == Action::Add)
            addWords(dictionary, display, words.size(), kNewList);
        else
            deleteWords(dictionary, display, words.size());
    }
    return statusOf(display, skipped);
}

std::optional<std::string> readImportFile(const std::string& name, std::istream& in)
{
    std::ostringstream bytes;
    if (name == "-") {
        bytes << in.rdbuf();
        if (in.bad())
            return std::nullopt;
        return bytes.str();
    }
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return std::nullopt;
    bytes << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return bytes.str();
}

int importWords(const Options& options, const Dictionary& dictionary, std::istream& in,
                std::ostream& err)
{
    const auto bytes = readImportFile(options.importFile, in);
    if (!bytes) {
        err << "zorva: Impossible de lire le fichier : " << options.importFile << '\n';
        return kFailure;
    }
    std::vector<std::string> words;
    std::unordered_map<std::string, std::size_t> firstLine;
    bool skipped = false;
    std::size_t number = 0;
    for (const auto line : linesOf(*bytes)) {
        ++number;
        ImportedLine imported = importLine(line);
        if (imported.kind == ImportedLine::Kind::Blank)
            continue;
        if (imported.kind == ImportedLine::Kind::Word) {
            const auto [seen, fresh] = firstLine.emplace(imported.word, number);
            if (fresh) {
                words.push_back(std::move(imported.word));
                continue;
            }
            imported.reason = "déjà à la ligne " + std::to_string(seen->second);
        }
        err << "zorva: ligne " << number << " : " << imported.text << " ignoré (" << imported.reason
            << ")\n";
        skipped = true;
    }
    TerminalDisplay display(err, words);
    if (!words.empty())
        addWords(dictionary, display, words.size(), kNewList);
    return statusOf(display, skipped);
}

} // namespace

int runAction(const Options& options, const Dictionary& dictionary, std::istream& in,
              std::ostream& out, std::ostream& err)
{
    switch (options.action) {
    case Action::Help:
        out << help();
        return kSuccess;
    case Action::Version:
        out << "zorva " ZORVA_VERSION "\n";
        return kSuccess;
    case Action::List:
        return listWords(dictionary, out, err);
    case Action::Check:
        return checkWords(dictionary, out, err);
    case Action::Add:
    case Action::Delete:
        return changeWords(options, dictionary, err);
    case Action::Import:
        return importWords(options, dictionary, in, err);
    case Action::Play:
        break;
    }
    return kFailure;
}

Dispatch runCommandLine(int argc, char* argv[], const std::function<Dictionary()>& gameList,
                        std::istream& in, std::ostream& out, std::ostream& err)
{
    const ParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.options) {
        err << "zorva: " << parsed.error << '\n' << usage();
        return {kFailure, std::nullopt};
    }
    const Options& options = *parsed.options;
    if (options.action == Action::Play)
        return {std::nullopt, options.dico};
    const Dictionary dictionary = options.dico ? Dictionary(*options.dico) : gameList();
    return {runAction(options, dictionary, in, out, err), std::nullopt};
}

} // namespace zorva::cli
