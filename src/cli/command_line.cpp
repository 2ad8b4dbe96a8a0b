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
#include <bit>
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
    std::array<char, kMaxWordLetters> capitals{};
    const std::size_t length = plainWord(text, capitals.data());
    if (length == 0)
        return std::nullopt;
    return std::string(capitals.data(), length);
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
// length, with cut set. The lines given stay valid until pieceEnd has been called, after each
// piece read; only the unfinished last line is kept between reads. False when the input cannot be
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

// Which lines of the input kept a word, one bit a line whatever they hold, and how many did
// before every 512 lines: enough to find the line of any word kept (a 4-byte line number per
// word, or per line that kept none, could take more than the input itself).
class KeptLines {
public:
    /// The next line, in the order of the input: whether it kept a word.
    void add(bool kept)
    {
        const std::size_t line = m_lines++;
        if (line % kBlockLines == 0)
            m_keptBefore.push_back(m_kept);
        if (line % 64 == 0)
            m_bits.push_back(0);
        if (kept) {
            m_bits.back() |= std::uint64_t{1} << (line % 64);
            ++m_kept;
        }
    }
    /// The line (from 1) of the word kept at this place (from 0), which must have been added.
    std::uint64_t lineOf(std::size_t place) const
    {
        // The last block with at most `place` kept lines before it holds the line; then its
        // 64-line words, and the bits of the one that holds it.
        const auto block = std::upper_bound(m_keptBefore.begin(), m_keptBefore.end(), place) - 1 -
                           m_keptBefore.begin();
        std::size_t left = place - m_keptBefore[static_cast<std::size_t>(block)];
        for (auto word = static_cast<std::size_t>(block) * (kBlockLines / 64);; ++word) {
            std::uint64_t bits = m_bits[word];
            const auto count = static_cast<std::size_t>(std::popcount(bits));
            if (left >= count) {
                left -= count;
                continue;
            }
            for (; left > 0; --left)
                bits &= bits - 1; // the lowest kept line goes
            return word * 64 + static_cast<std::size_t>(std::countr_zero(bits)) + 1;
        }
    }

private:
    static constexpr std::size_t kBlockLines = 512;
    std::vector<std::uint64_t> m_bits;
    std::vector<std::size_t> m_keptBefore; // kept lines before each block of kBlockLines
    std::size_t m_lines = 0;
    std::size_t m_kept = 0;
};

// The lines of an import as they come: their words go into the batch sixteen at a time (see
// WordBatch::pushEachNew), and what is told of each line is told in the order of the lines.
class ImportedLines {
public:
    ImportedLines(WordBatch& words, std::ostream& err) : m_words(words), m_err(err) {}

    /// The next line; cut when it was longer than kMaxLineBytes and comes cut to that length.
    /// Its text must stay valid until flush().
    void take(std::string_view text, bool cut)
    {
        ++m_number;
        char* const letters = m_waiting[m_count].data();
        if (const std::size_t length = cut ? 0 : plainWord(text, letters)) {
            wait(text, length);
            return;
        }
        const ImportedLine line =
            cut ? ImportedLine{ImportedLine::Kind::Refused, text, {}, "plus de 15 lettres"}
                : importLine(text);
        if (line.kind == ImportedLine::Kind::Word) {
            // importLine refuses more than kMaxWordLetters letters.
            std::copy(line.word.begin(), line.word.end(), letters);
            wait(line.text, line.word.size());
            return;
        }
        flush(); // the lines waiting come before this one: told first, and counted first
        m_kept.add(false);
        if (line.kind == ImportedLine::Kind::Refused)
            tell(m_number, line.text, cut, line.reason);
    }

    /// Puts the words waiting into the batch, and tells those that stand there already: the
    /// texts of the lines given so far are not used afterwards.
    void flush()
    {
        std::array<std::optional<std::size_t>, kTogether> first;
        m_words.pushEachNew({m_waitingWords.data(), m_count}, {first.data(), m_count});
        for (std::size_t i = 0; i < m_count; ++i) {
            if (first[i])
                tell(m_waitingLines[i], m_waitingTexts[i], false,
                     "déjà à la ligne " + std::to_string(m_kept.lineOf(*first[i])));
            m_kept.add(!first[i]);
        }
        m_count = 0;
    }

    /// Some line was refused or repeated.
    bool skipped() const noexcept { return m_skipped; }

private:
    static constexpr std::size_t kTogether = WordBatch::kFindTogether;

    void wait(std::string_view text, std::size_t length)
    {
        m_waitingWords[m_count] = {m_waiting[m_count].data(), length};
        m_waitingTexts[m_count] = text;
        m_waitingLines[m_count] = m_number;
        if (++m_count == kTogether)
            flush();
    }

    void tell(std::uint64_t line, std::string_view text, bool cut, std::string_view reason)
    {
        m_err << "zorva: ligne " << line << " : " << shown(text) << (cut ? "..." : "")
              << " ignoré (" << reason << ")\n";
        m_skipped = true;
    }

    WordBatch& m_words;
    std::ostream& m_err;
    KeptLines m_kept;
    std::uint64_t m_number = 0; // the line just taken
    bool m_skipped = false;
    // The words waiting to go into the batch: their capitals, the texts and the numbers of
    // their lines.
    std::array<std::array<char, kMaxWordLetters>, kTogether> m_waiting{};
    std::array<std::string_view, kTogether> m_waitingWords;
    std::array<std::string_view, kTogether> m_waitingTexts;
    std::array<std::uint64_t, kTogether> m_waitingLines{};
    std::size_t m_count = 0;
};

int importWords(const Options& options, const Dictionary& dictionary, std::istream& in,
                std::ostream& err)
{
    ImportInput input(options.importFile, in);
    WordBatch words;
    // Most lines of a word list are a word and a line end of about ten bytes or more.
    words.reserve(std::min<std::size_t>(input.sizeHint(), kMaxImportBytes) / 10);
    bool skipped = false;
    {
        ImportedLines lines(words, err);
        const bool read = forEachInputLine(
            input, [&](std::string_view text, bool cut) { lines.take(text, cut); },
            [&] { lines.flush(); });
        if (!read) {
            err << "zorva: Impossible de lire le fichier : " << shown(options.importFile) << '\n';
            return kFailure;
        }
        skipped = lines.skipped();
    }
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
