#include "cli/command_line.h"

#include "cli/list_check.h"
#include "cli/terminal_display.h"
#include "cli/word_import.h"
#include "display/messages.h"
#include "version.h"
#include "wordlist/add_words.h"
#include "wordlist/delete_word.h"
#include "wordlist/word_table.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <unistd.h>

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

// Text that came from outside, shown on a terminal: control characters are written as \xNN, so
// that a file cannot move the cursor or retitle the window.
std::string shown(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string safe;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0xF];
        } else {
            safe += c;
        }
    }
    return safe;
}

// The first list of a brand-new file: one block line, all its slots empty.
constexpr std::string_view kNewList = " 10,,,,,,,,,,,";

// A list asked for by --add or --import is created even when no word goes in.
void createIfMissing(const Dictionary& dictionary, TerminalDisplay& display)
{
    tellFailure(
        dictionary, display,
        dictionary.update([](const std::string& text) { return text == kNewList; }, kNewList));
}

int statusOf(const TerminalDisplay& display, bool skipped)
{
    if (display.failures() > 0)
        return kFailure;
    return skipped || display.refusals() > 0 ? kSomethingRefused : kSuccess;
}

// Reads the list with one of the dictionary's readers; an unreadable list is said on err.
std::optional<std::string> readList(const Dictionary& dictionary,
                                    std::optional<std::string> (Dictionary::*read)() const,
                                    std::ostream& err)
{
    auto text = (dictionary.*read)();
    if (!text)
        err << "zorva: " << oneLine(messages::unreadable(dictionary.location().read.string()))
            << '\n';
    return text;
}

int listWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto text = readList(dictionary, &Dictionary::readText, err);
    if (!text)
        return kFailure;
    LineReader reader(*text);
    while (const auto line = reader.next()) {
        for (int k = 1; k <= kSlotsPerLine; ++k) {
            const std::string_view slot = slotOf(line->text, k);
            if (!isBlank(slot))
                out << slot << '\n';
        }
    }
    return kSuccess;
}

int checkWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto bytes = readList(dictionary, &Dictionary::readBytes, err);
    if (!bytes)
        return kFailure;
    // The commands work on the joined text, which drops the empty lines at the top of the file;
    // the report counts them back, so that its numbers are the editor's.
    const auto lines = splitLines(*bytes);
    const auto firstWithText = std::find_if(lines.begin(), lines.end(),
                                            [](const std::string& line) { return !line.empty(); });
    const auto dropped = static_cast<std::size_t>(firstWithText - lines.begin());
    const CheckReport report = checkList(joinedText(*bytes), dropped + 1);
    for (const auto& problem : report.problems)
        out << problem << '\n';
    out << drawableLine(report.drawable) << '\n';
    return report.problems.empty() && report.drawable > 0 ? kSuccess : kSomethingRefused;
}

int changeWords(const Options& options, const Dictionary& dictionary, std::ostream& err)
{
    std::vector<std::string> words;
    bool skipped = false;
    for (const auto& text : options.words) {
        if (auto word = asDialogWord(text)) {
            words.push_back(std::move(*word));
        } else {
            err << "zorva: Mot : " << shown(text)
                << " refusé : seules les lettres a à z sont acceptées, 15 au plus.\n";
            skipped = true;
        }
    }
    TerminalDisplay display(err, words);
    if (options.action == Action::Delete) {
        if (!words.empty())
            deleteWords(dictionary, display, words.size());
    } else if (!words.empty()) {
        addWords(dictionary, display, words.size(), kNewList);
    } else {
        createIfMissing(dictionary, display);
    }
    return statusOf(display, skipped);
}

// A plain list of words is small: what goes beyond this is no such list (a device that never
// ends, a file given by mistake), and it is refused rather than read until memory runs out.
constexpr std::size_t kMaxImportBytes = 64 * 1024 * 1024;

std::optional<std::string> readAll(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxImportBytes)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The words to import: from a file, or from standard input for "-" (a test hands in a stream
// of its own in place of the process's standard input).
std::optional<std::string> readImportFile(const std::string& name, std::istream& in)
{
    if (name == "-") {
        if (&in == &std::cin)
            return readAll(STDIN_FILENO);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        if (in.bad() || bytes.size() > kMaxImportBytes)
            return std::nullopt;
        return bytes;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto bytes = readAll(fd);
    ::close(fd);
    return bytes;
}

int importWords(const Options& options, const Dictionary& dictionary, std::istream& in,
                std::ostream& err)
{
    const auto bytes = readImportFile(options.importFile, in);
    if (!bytes) {
        err << "zorva: Impossible de lire le fichier : " << shown(options.importFile) << '\n';
        return kFailure;
    }
    const auto lines = linesOf(*bytes);
    std::vector<ImportedLine> imported;
    imported.reserve(lines.size());
    for (const auto line : lines)
        imported.push_back(importLine(line));

    // The words stay where they are while their first lines are looked up by view.
    std::vector<std::string> words;
    words.reserve(imported.size());
    WordTable firstLine(imported.size());
    bool skipped = false;
    for (std::size_t i = 0; i < imported.size(); ++i) {
        ImportedLine& line = imported[i];
        const std::size_t number = i + 1;
        if (line.kind == ImportedLine::Kind::Blank)
            continue;
        if (line.kind == ImportedLine::Kind::Word) {
            const std::size_t first = firstLine.insert(line.word, number);
            if (first == number) {
                words.push_back(line.word);
                continue;
            }
            line.reason = "déjà à la ligne " + std::to_string(first);
        }
        err << "zorva: ligne " << number << " : " << shown(line.text) << " ignoré (" << line.reason
            << ")\n";
        skipped = true;
    }
    TerminalDisplay display(err, words);
    if (!words.empty())
        addWords(dictionary, display, words.size(), kNewList);
    else
        createIfMissing(dictionary, display);
    return statusOf(display, skipped);
}

int act(const Options& options, const Dictionary& dictionary, std::istream& in, std::ostream& out,
        std::ostream& err)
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

} // namespace

int runAction(const Options& options, const Dictionary& dictionary, std::istream& in,
              std::ostream& out, std::ostream& err)
{
    int status = act(options, dictionary, in, out, err);
    // Words printed to a full disk or a closed pipe are not a success.
    if (!out.flush()) {
        err << "zorva: Impossible d'écrire sur la sortie standard\n";
        status = kFailure;
    }
    return status;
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
