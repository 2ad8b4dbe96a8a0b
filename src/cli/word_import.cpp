#include "cli/word_import.h"

#include "cli/terminal_display.h"
#include "cli/word_folding.h"
#include "display/messages.h"
#include "game/characters.h"
#include "wordlist/list_format.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zorva::cli {
namespace {

enum class Input { Read, Unreadable, TooLarge };

// A size in French: in Mio when it is whole mebibytes, else in bytes.
std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    if (bytes % kMebibyte == 0)
        return std::to_string(bytes / kMebibyte) + " Mio";
    return std::to_string(bytes) + " octets";
}

// The whole of source into bytes, at most limit.
Input readAll(std::istream& source, std::string& bytes, std::size_t limit)
{
    std::vector<char> buffer(65536);
    while (source) {
        source.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (source.bad())
            return Input::Unreadable;
        const auto count = static_cast<std::size_t>(source.gcount());
        if (bytes.size() + count > limit)
            return Input::TooLarge;
        bytes.append(buffer.data(), count);
    }
    return Input::Read;
}

// "N mots ajoutés", "1 ligne laissée de côté"...: a count and its noun, agreed in number.
std::string counted(std::size_t count, std::string_view none, std::string_view one,
                    std::string_view many)
{
    if (count == 0)
        return std::string(none);
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

// UTF-16 without its byte-order mark: a zero byte at every other place, which French text in it
// has (a character below U+0100 is its byte and a zero). A zero byte anywhere else is the fault
// of its line alone.
bool zeroAtEveryOtherPlace(std::string_view bytes)
{
    if (std::memchr(bytes.data(), '\0', bytes.size()) == nullptr)
        return false;
    for (const std::size_t first : {std::size_t{0}, std::size_t{1}}) {
        std::size_t at = first;
        while (at < bytes.size() && bytes[at] == '\0')
            at += 2;
        if (at >= bytes.size())
            return true;
    }
    return false;
}

} // namespace

std::optional<std::string_view> foreignEncoding(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
        zeroAtEveryOtherPlace(bytes))
        return "UTF-16";
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Character c = decodeAt(bytes, at);
        if (!c.valid)
            return "Latin-1";
        at += c.length;
    }
    return std::nullopt;
}

// Why a file to import could not be read, when the system tells it; empty otherwise.
std::string_view whyUnreadable(const std::string& file)
{
    std::error_code ec;
    const auto type = std::filesystem::status(file, ec).type();
    if (type == std::filesystem::file_type::not_found)
        return messages::kBecauseMissing;
    if (type == std::filesystem::file_type::directory)
        return messages::kBecauseFolder;
    if (::access(file.c_str(), R_OK) != 0 && errno == EACCES)
        return messages::kBecauseReadForbidden;
    return {};
}

std::optional<std::string> readImport(const std::string& file, std::istream& in, std::ostream& err,
                                      std::size_t limit)
{
    std::string bytes;
    Input input = Input::Unreadable;
    if (file == "-") {
        input = readAll(in, bytes, limit);
    } else if (std::ifstream source(file, std::ios::binary); source.is_open()) {
        input = readAll(source, bytes, limit);
    }
    if (input == Input::Unreadable) {
        const std::string_view why = file == "-" ? std::string_view() : whyUnreadable(file);
        err << "zorva: Impossible de lire le fichier" << (why.empty() ? "" : ", car ") << why
            << " : " << shown(file) << '\n';
        return std::nullopt;
    }
    if (input == Input::TooLarge) {
        err << "zorva: Fichier trop gros : " << shown(file) << " (" << sizeText(limit)
            << " au plus)\n";
        return std::nullopt;
    }
    // Told once for the whole file: line by line, every line would be refused.
    if (const auto encoding = foreignEncoding(bytes)) {
        err << "zorva: Le fichier « " << shown(file) << " » n'est pas en UTF-8 (il semble en "
            << *encoding << ") : enregistrez-le en UTF-8.\n";
        return std::nullopt;
    }
    return bytes;
}

ImportedWords wordsOfLines(std::string_view text)
{
    ImportedWords imported;
    std::uint32_t number = 0;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        ++number;
        const FoldedWord folded = foldWord(line->text);
        if (folded.kind == FoldedWord::Kind::Word && !imported.words.find(folded.word)) {
            imported.words.push(folded.word);
            imported.line.push_back(number);
        }
    }
    return imported;
}

std::string importSummary(const ImportTally& tally)
{
    std::string summary = counted(tally.added, "aucun mot ajouté", "mot ajouté", "mots ajoutés");
    if (tally.already > 0)
        summary += ", " + std::to_string(tally.already) + " déjà dans la liste";
    return summary + ", " +
           counted(tally.toMend, "aucune ligne à corriger", "ligne à corriger",
                   "lignes à corriger") +
           ".";
}

ImportTally tellImport(std::string_view text, const ImportedWords& imported,
                       const CommandFates& fates, std::ostream& err)
{
    // The lines are folded again, as they were read: what each one gave is told in line order
    // without keeping anything per line.
    ImportTally tally;
    std::uint32_t number = 0;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        ++number;
        const FoldedWord folded = foldWord(line->text);
        const auto tell = [&](std::string_view what) {
            err << "zorva: ligne " << number << " : " << shown(folded.text)
                << (folded.cut ? "..." : "") << ' ' << what << '\n';
        };
        // A word that did not go in: the line, or the list, is to be mended first.
        const auto needsMending = [&](std::string_view reason) {
            tell("à corriger (" + shown(reason) + ")");
            ++tally.toMend;
        };
        // A word that the list holds all the same: nothing to mend.
        const auto already = [&](std::string_view where) {
            tell(where);
            ++tally.already;
        };
        if (folded.kind == FoldedWord::Kind::Refused) {
            needsMending(folded.reason);
            continue;
        }
        if (folded.kind == FoldedWord::Kind::Blank)
            continue;
        const std::size_t word = *imported.words.find(folded.word);
        if (imported.line[word] != number) {
            already("déjà à la ligne " + std::to_string(imported.line[word]));
        } else if (fates.words[word] == WordFate::Refused) {
            already("déjà dans la liste");
        } else if (fates.words[word] == WordFate::LineToMend) {
            needsMending(oneLine(messages::lineToMend(fates.lineToMend)));
        } else if (fates.words[word] != WordFate::Taken) {
            needsMending(oneLine(messages::listFull(kLargestMarker)));
        } else {
            ++tally.added;
            if (folded.joined)
                err << "zorva: ligne " << number << " : " << shown(folded.text) << " devient "
                    << folded.word << '\n';
        }
    }
    err << "zorva: " << importSummary(tally) << '\n';
    return tally;
}

} // namespace zorva::cli
