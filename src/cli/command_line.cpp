#include "cli/command_line.h"

#include "cli/held_output.h"
#include "cli/list_check.h"
#include "cli/terminal_display.h"
#include "cli/word_import.h"
#include "display/messages.h"
#include "version.h"
#include "wordlist/add_words.h"
#include "wordlist/delete_word.h"

#include <absl/container/flat_hash_set.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <new>
#include <sys/stat.h>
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
        err << "zorva: "
            << shown(oneLine(messages::unreadable(dictionary.location().read.string()))) << '\n';
    return text;
}

int listWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto text = readList(dictionary, &Dictionary::readText, err);
    if (!text)
        return kFailure;
    // The words a draw reaches, each once, in file order.
    absl::flat_hash_set<std::string_view> seen;
    forEachListedWord(*text, [&](std::string_view word) {
        if (seen.insert(word).second)
            out << shown(word) << '\n';
    });
    return kSuccess;
}

int checkWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto bytes = readList(dictionary, &Dictionary::readBytes, err);
    if (!bytes)
        return kFailure;
    // The list starts where every reader starts it; the report counts the lines before it, so
    // that its numbers are the editor's.
    const std::string_view text = std::string_view(*bytes).substr(listStart(*bytes));
    std::size_t problems = 0;
    const std::size_t drawable =
        checkList(text, linesBeforeList(*bytes) + 1, [&](const std::string& problem) {
            out << shown(problem) << '\n';
            ++problems;
        });
    out << drawableLine(drawable) << '\n';
    return problems == 0 && drawable > 0 ? kSuccess : kSomethingRefused;
}

int changeWords(const Options& options, const Dictionary& dictionary, std::ostream& err)
{
    WordBatch words;
    bool skipped = false;
    for (const auto& text : options.words) {
        if (auto word = asDialogWord(text)) {
            words.push(*word);
        } else {
            err << "zorva: Mot : " << shown(text)
                << " refusé : seules les lettres a à z sont acceptées, 15 au plus.\n";
            skipped = true;
        }
    }
    TerminalDisplay display(err, {});
    if (options.action == Action::Delete) {
        if (!words.empty())
            deleteWords(dictionary, display, std::move(words));
    } else if (!words.empty()) {
        addWords(dictionary, display, std::move(words), kNewList);
    } else {
        createIfMissing(dictionary, display);
    }
    return statusOf(display, skipped);
}

// What goes beyond this is no plain list of words (a device that never ends, a file given by
// mistake): it is refused rather than read for ever.
constexpr std::size_t kMaxImportBytes = std::size_t{1} << 30;
// A line longer than this holds no word of fifteen letters, whatever its spaces and accents: it
// is refused without being kept whole.
constexpr std::size_t kMaxLineBytes = 4096;

// The bytes of the words to import, a piece at a time: from a file, or from standard input for
// "-" (a test hands in a stream of its own in place of the process's standard input).
class ImportInput {
public:
    ImportInput(const std::string& name, std::istream& in)
        : m_in(name == "-" && &in != &std::cin ? &in : nullptr)
    {
        if (m_in)
            return;
        m_fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        m_own = name != "-";
    }
    ImportInput(const ImportInput&) = delete;
    ImportInput& operator=(const ImportInput&) = delete;
    ~ImportInput()
    {
        if (m_own && m_fd >= 0)
            ::close(m_fd);
    }

    /// The size of a regular file read, else 0: a hint of how many words are coming.
    std::size_t sizeHint() const
    {
        struct stat info {};
        if (m_in || m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
            return 0;
        return static_cast<std::size_t>(info.st_size);
    }

    /// Up to size bytes into buffer: how many (0 at the end), or nothing on a read error.
    std::optional<std::size_t> read(char* buffer, std::size_t size)
    {
        if (m_in) {
            m_in->read(buffer, static_cast<std::streamsize>(size));
            if (m_in->bad())
                return std::nullopt;
            return static_cast<std::size_t>(m_in->gcount());
        }
        for (;;) {
            const ssize_t n = m_fd < 0 ? -1 : ::read(m_fd, buffer, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            return static_cast<std::size_t>(n);
        }
    }

private:
    std::istream* m_in;
    int m_fd = -1;
    bool m_own = false;
};

// Hands each line of the input to visit, as the list's reader splits lines (CR LF, LF or CR),
// after a byte-order mark at the start; a line longer than kMaxLineBytes comes cut to that
// length, with cut set. The lines given stay valid until piecesEnd is called, after each piece
// read; only the unfinished last line is kept between reads. False when the input cannot be
// read or is too long.
template <typename Visit, typename PieceEnd>
bool forEachInputLine(ImportInput& input, Visit&& visit, PieceEnd&& pieceEnd)
{
    std::string data;      // the unfinished line (kMaxLineBytes + 1 bytes of it at most), then the
                           // bytes just read
    bool markSeen = false; // the byte-order mark has been looked for
    std::vector<char> buffer(65536);
    for (std::size_t total = 0;;) {
        const auto n = input.read(buffer.data(), buffer.size());
        if (!n || (total += *n) > kMaxImportBytes)
            return false;
        const bool end = *n == 0;
        data.append(buffer.data(), *n);
        if (!markSeen) {
            if (data.size() < 3 && !end)
                continue;
            data.erase(0, data.size() - withoutByteOrderMark(data).size());
            markSeen = true;
        }
        // Lines up to the last line end; a CR at the very end may be half of a CR LF and waits.
        std::size_t complete = data.size();
        if (!end) {
            const std::size_t searched = data.ends_with('\r') ? data.size() - 1 : data.size();
            const std::size_t last =
                std::string_view(data).substr(0, searched).find_last_of("\r\n");
            complete = last == std::string_view::npos ? 0 : last + 1;
        }
        LineReader reader(std::string_view(data).substr(0, complete));
        while (const auto line = reader.next()) {
            visit(line->text.substr(0, kMaxLineBytes), line->text.size() > kMaxLineBytes);
        }
        pieceEnd();
        data.erase(0, complete);
        if (end)
            return true;
        if (data.size() > kMaxLineBytes + 1) {
            const bool halfCrLf = data.back() == '\r';
            data.resize(kMaxLineBytes + 1);
            if (halfCrLf)
                data += '\r';
        }
    }
}

// The line of each word kept, from the lines that kept none (blank, refused or repeated): four
// bytes for each of those rather than for each word.
class KeptLines {
public:
    /// Line number `line` kept no word (lines come in order).
    void keptNone(std::uint32_t line) { m_others.push_back(line); }
    /// The line of the word kept at this place (from 0).
    std::uint64_t lineOf(std::size_t place) const
    {
        // The line of other line i has m_others[i] - 1 - i kept words before it, a count that
        // never goes down: those before the word are the ones that have at most `place`.
        std::size_t low = 0;
        std::size_t high = m_others.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (m_others[middle] - middle <= place + 1)
                low = middle + 1;
            else
                high = middle;
        }
        return place + 1 + low;
    }

private:
    std::vector<std::uint32_t> m_others;
};

int importWords(const Options& options, const Dictionary& dictionary, std::istream& in,
                std::ostream& err)
{
    ImportInput input(options.importFile, in);
    WordBatch words;
    // Most lines of a word list are a word and a line end of about ten bytes or more.
    words.reserve(std::min<std::size_t>(input.sizeHint(), kMaxImportBytes) / 10);
    KeptLines lines;
    bool skipped = false;
    std::uint32_t number = 0; // the input holds at most kMaxImportBytes, so fewer lines
    const auto tell = [&](std::uint32_t line, std::string_view text, bool cut,
                          std::string_view reason) {
        lines.keptNone(line);
        err << "zorva: ligne " << line << " : " << shown(text) << (cut ? "..." : "") << " ignoré ("
            << reason << ")\n";
        skipped = true;
    };
    // Words are put in a few at a time (see WordBatch::pushEachNew), in the order of their lines.
    constexpr std::size_t kTogether = WordBatch::kFindTogether;
    std::array<std::array<char, kMaxWordLetters>, kTogether> waiting{};
    std::array<std::string_view, kTogether> waitingWords;
    std::array<std::string_view, kTogether> waitingTexts;
    std::array<std::uint32_t, kTogether> waitingLines{};
    std::size_t count = 0;
    const auto putWaiting = [&] {
        std::array<std::optional<std::size_t>, kTogether> first;
        words.pushEachNew({waitingWords.data(), count}, {first.data(), count});
        for (std::size_t i = 0; i < count; ++i) {
            if (first[i])
                tell(waitingLines[i], waitingTexts[i], false,
                     "déjà à la ligne " + std::to_string(lines.lineOf(*first[i])));
        }
        count = 0;
    };
    const auto wait = [&](std::string_view text, std::size_t length) {
        waitingWords[count] = {waiting[count].data(), length};
        waitingTexts[count] = text;
        waitingLines[count] = number;
        if (++count == kTogether)
            putWaiting();
    };
    const bool read = forEachInputLine(
        input,
        [&](std::string_view text, bool cut) {
            ++number;
            if (const std::size_t length = cut ? 0 : plainWord(text, waiting[count].data())) {
                wait(text, length);
                return;
            }
            const ImportedLine line =
                cut ? ImportedLine{ImportedLine::Kind::Refused, text, {}, "plus de 15 lettres"}
                    : importLine(text);
            if (line.kind == ImportedLine::Kind::Word) {
                std::copy(line.word.begin(), line.word.end(), waiting[count].begin());
                wait(line.text, line.word.size());
                return;
            }
            putWaiting(); // what is told comes in the order of the lines
            if (line.kind == ImportedLine::Kind::Blank)
                lines.keptNone(number);
            else
                tell(number, line.text, cut, line.reason);
        },
        putWaiting);
    if (!read) {
        err << "zorva: Impossible de lire le fichier : " << shown(options.importFile) << '\n';
        return kFailure;
    }
    lines = {};
    TerminalDisplay display(err, {});
    if (!words.empty())
        addWords(dictionary, display, std::move(words), kNewList);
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
    int status = kFailure;
    try {
        // What is told on standard error goes out a piece at a time (see HeldOutput), and all of
        // it before anything below.
        HeldOutput held(err);
        std::ostream told(&held);
        status = act(options, dictionary, in, out, told);
    } catch (const std::bad_alloc&) {
        // Whatever was being built is gone; the list was not written.
        err << "zorva: Mémoire insuffisante : la liste est restée telle qu'elle était.\n";
        return kFailure;
    }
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
        err << "zorva: " << shown(parsed.error) << '\n' << usage();
        return {kFailure, std::nullopt};
    }
    const Options& options = *parsed.options;
    if (options.action == Action::Play)
        return {std::nullopt, options.dico};
    const Dictionary dictionary = options.dico ? Dictionary(*options.dico) : gameList();
    return {runAction(options, dictionary, in, out, err), std::nullopt};
}

} // namespace zorva::cli
