#include "cli/word_import.h"

#include "cli/terminal_display.h"
#include "wordlist/list_format.h"

#include <array>
#include <fstream>
#include <vector>

namespace zorva::cli {
namespace {

// The next code point of valid UTF-8 at `at`, moving `at` past it; nothing for a malformed,
// overlong or surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    at += length;
    return c;
}

// Capitals for a letter of French, accents and ligatures folded; empty for anything else.
std::string_view folded(char32_t c)
{
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (c >= U'A' && c <= U'Z')
        return kLetters.substr(c - U'A', 1);
    if (c >= U'a' && c <= U'z')
        return kLetters.substr(c - U'a', 1);
    switch (c) {
    case U'À':
    case U'Â':
    case U'Ä':
    case U'à':
    case U'â':
    case U'ä':
        return "A";
    case U'É':
    case U'È':
    case U'Ê':
    case U'Ë':
    case U'é':
    case U'è':
    case U'ê':
    case U'ë':
        return "E";
    case U'Î':
    case U'Ï':
    case U'î':
    case U'ï':
        return "I";
    case U'Ô':
    case U'Ö':
    case U'ô':
    case U'ö':
        return "O";
    case U'Ù':
    case U'Û':
    case U'Ü':
    case U'ù':
    case U'û':
    case U'ü':
        return "U";
    case U'Ÿ':
    case U'ÿ':
        return "Y";
    case U'Ç':
    case U'ç':
        return "C";
    case U'Œ':
    case U'œ':
        return "OE";
    case U'Æ':
    case U'æ':
        return "AE";
    default:
        return {};
    }
}

// The combining accents of French: grave, acute, circumflex, diaeresis, cedilla.
bool isFrenchCombiningAccent(char32_t c)
{
    return c == 0x300 || c == 0x301 || c == 0x302 || c == 0x308 || c == 0x327;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Spaces, tabs and no-break spaces (what a copy from a web page or a word processor leaves).
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    for (bool trimming = true; trimming;) {
        trimming = false;
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1), trimming = true;
        while (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1), trimming = true;
        if (text.starts_with(kNoBreakSpace))
            text.remove_prefix(kNoBreakSpace.size()), trimming = true;
        if (text.ends_with(kNoBreakSpace))
            text.remove_suffix(kNoBreakSpace.size()), trimming = true;
    }
    return text;
}

ImportedLine refused(std::string_view text, std::string_view reason)
{
    return {ImportedLine::Kind::Refused, text, {}, reason};
}

} // namespace

std::optional<std::string> plainWord(std::string_view line)
{
    if (line.empty() || line.size() > kMaxWordLetters)
        return std::nullopt;
    std::string capitals(line);
    for (char& c : capitals) {
        // Clearing the bit that tells a from A turns a to z into A to Z and keeps A to Z; any
        // other byte stays outside A to Z.
        c = static_cast<char>(c & ~0x20);
        if (c < 'A' || c > 'Z')
            return std::nullopt;
    }
    return capitals;
}

ImportedLine importLine(std::string_view line)
{
    if (auto plain = plainWord(line))
        return {ImportedLine::Kind::Word, line, std::move(*plain), {}};
    const std::string_view text = trimmed(line);
    if (text.empty())
        return {};
    // The letters up to one past the most a word may hold, which is enough to tell a word too
    // long: nothing is allocated for a line, whatever its length.
    std::array<char, kMaxWordLetters + 1> letters{};
    std::size_t count = 0;
    const auto add = [&](char letter) {
        if (count < letters.size())
            letters[count] = letter;
        ++count;
    };
    for (std::size_t at = 0; at < text.size();) {
        const char byte = text[at];
        // Plain letters, most of any list, without decoding.
        if (byte >= 'a' && byte <= 'z') {
            add(static_cast<char>(byte - 'a' + 'A'));
            ++at;
            continue;
        }
        if (byte >= 'A' && byte <= 'Z') {
            add(byte);
            ++at;
            continue;
        }
        const auto c = nextCodePoint(text, at);
        if (!c)
            return refused(text, "UTF-8 invalide");
        if (isFrenchCombiningAccent(*c) && count > 0)
            continue; // the accent of the letter before it, folded away with it
        const std::string_view folding = folded(*c);
        if (folding.empty())
            return refused(text, "seules les lettres sont acceptées");
        for (const char letter : folding)
            add(letter);
    }
    if (count > kMaxWordLetters)
        return refused(text, "plus de 15 lettres");
    return {ImportedLine::Kind::Word, text, std::string(letters.data(), count), {}};
}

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

} // namespace

std::optional<ImportedWords> importWords(const std::string& file, std::istream& in,
                                         std::ostream& err, std::size_t limit)
{
    std::string bytes;
    Input input = Input::Unreadable;
    if (file == "-") {
        input = readAll(in, bytes, limit);
    } else if (std::ifstream source(file, std::ios::binary); source.is_open()) {
        input = readAll(source, bytes, limit);
    }
    if (input == Input::Unreadable) {
        err << "zorva: Impossible de lire le fichier : " << shown(file) << '\n';
        return std::nullopt;
    }
    if (input == Input::TooLarge) {
        err << "zorva: Fichier trop gros : " << shown(file) << " (" << sizeText(limit)
            << " au plus)\n";
        return std::nullopt;
    }

    ImportedWords imported;
    std::vector<std::uint32_t> lineOfWord; // the line each word was taken from
    std::uint32_t number = 0;
    const auto tell = [&](std::string_view text, bool cut, std::string_view reason) {
        err << "zorva: ligne " << number << " : " << shown(text) << (cut ? "..." : "")
            << " ignoré (" << reason << ")\n";
        imported.skipped = true;
    };
    LineReader reader(withoutByteOrderMark(bytes));
    while (const auto line = reader.next()) {
        ++number;
        if (line->text.size() > kMaxLineBytes) {
            tell(line->text.substr(0, kMaxLineBytes), true, "plus de 15 lettres");
            continue;
        }
        const ImportedLine taken = importLine(line->text);
        if (taken.kind == ImportedLine::Kind::Refused) {
            tell(taken.text, false, taken.reason);
        } else if (taken.kind == ImportedLine::Kind::Word) {
            if (const auto first = imported.words.find(taken.word)) {
                tell(taken.text, false, "déjà à la ligne " + std::to_string(lineOfWord[*first]));
            } else {
                imported.words.push(taken.word);
                lineOfWord.push_back(number);
            }
        }
    }
    return imported;
}

} // namespace zorva::cli
