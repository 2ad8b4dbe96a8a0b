#include "cli/word_folding.h"

#include "cli/terminal_display.h"
#include "display/display_operations.h"
#include "game/characters.h"

#include <array>
#include <optional>
#include <utility>

namespace zorva::cli {
namespace {

constexpr char32_t kGrave = 0x300;
constexpr char32_t kAcute = 0x301;
constexpr char32_t kCircumflex = 0x302;
constexpr char32_t kDiaeresis = 0x308;
constexpr char32_t kCedilla = 0x327;
// A hyphen that a word processor or a web page hides until it breaks a line there: no part of
// the word, as the reader sees it.
constexpr char32_t kSoftHyphen = 0xAD;

// The accented letters of French, in both cases, with the letter each folds to and the
// combining accent that writes it decomposed.
struct AccentedLetter {
    char32_t lower;
    char32_t upper;
    char letter;
    char32_t accent;
};

constexpr std::array<AccentedLetter, 16> kAccentedLetters{{
    {U'à', U'À', 'A', kGrave},
    {U'â', U'Â', 'A', kCircumflex},
    {U'ä', U'Ä', 'A', kDiaeresis},
    {U'é', U'É', 'E', kAcute},
    {U'è', U'È', 'E', kGrave},
    {U'ê', U'Ê', 'E', kCircumflex},
    {U'ë', U'Ë', 'E', kDiaeresis},
    {U'î', U'Î', 'I', kCircumflex},
    {U'ï', U'Ï', 'I', kDiaeresis},
    {U'ô', U'Ô', 'O', kCircumflex},
    {U'ö', U'Ö', 'O', kDiaeresis},
    {U'ù', U'Ù', 'U', kGrave},
    {U'û', U'Û', 'U', kCircumflex},
    {U'ü', U'Ü', 'U', kDiaeresis},
    {U'ÿ', U'Ÿ', 'Y', kDiaeresis},
    {U'ç', U'Ç', 'C', kCedilla},
}};

// Capitals for a French letter other than a to z: an accented one or a ligature; empty for
// anything else.
std::string_view folded(char32_t c)
{
    for (const AccentedLetter& accented : kAccentedLetters) {
        if (c == accented.lower || c == accented.upper)
            return std::string_view(&accented.letter, 1);
    }
    if (c == U'œ' || c == U'Œ')
        return "OE";
    if (c == U'æ' || c == U'Æ')
        return "AE";
    return {};
}

// Whether a letter a to z (either case) followed by this combining accent writes a French
// letter, as its precomposed form would.
bool isFrenchDecomposed(char letter, char32_t accent)
{
    const char capital = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (const AccentedLetter& accented : kAccentedLetters) {
        if (accented.letter == capital && accented.accent == accent)
            return true;
    }
    return false;
}

bool isCombiningMark(char32_t c)
{
    return c >= 0x300 && c <= 0x36F;
}

// What may join two letters of one word and is dropped: "arc-en-ciel", "aujourd'hui"; the
// hyphens U+2010 and U+2011 are what a word processor writes for "-".
bool isJoiner(char32_t c)
{
    return c == U'-' || c == 0x2010 || c == 0x2011 || c == U'\'' || c == U'’';
}

bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0xA0 ||
           c == 0x202F;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Spaces around the text, no-break ones included (a copy from a word processor, or French
// typography before ":;!?", leaves them), and soft hyphens, which no one sees.
std::string_view trimmed(std::string_view text)
{
    const auto trimmable = [](const Utf8Character& c) {
        return c.valid && (isSpace(c.codePoint) || c.codePoint == kSoftHyphen);
    };
    while (!text.empty()) {
        const Utf8Character first = decodeAt(text, 0);
        if (!trimmable(first))
            break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        const std::size_t last = characterStartBefore(text, text.size());
        const Utf8Character c = decodeAt(text, last);
        if (!trimmable(c))
            break;
        text.remove_suffix(text.size() - last);
    }
    return text;
}

std::string quoted(std::string_view text)
{
    return "« " + std::string(text) + " »";
}

FoldedWord refused(std::string_view text, std::string reason)
{
    FoldedWord word;
    word.kind = FoldedWord::Kind::Refused;
    word.text = text;
    word.reason = std::move(reason);
    return word;
}

} // namespace

FoldedWord foldWord(std::string_view given)
{
    const std::string_view text = trimmed(given);
    if (text.empty())
        return {};
    if (text.size() > kMaxWordBytes) {
        FoldedWord tooLong = refused(text.substr(0, kMaxWordBytes),
                                     "plus de " + std::to_string(kMaxWordBytes) + " octets");
        tooLong.cut = true;
        return tooLong;
    }
    // The letters up to one past the most a word may hold, which is enough to tell a word too
    // long: nothing is allocated for a line.
    std::array<char, kMaxWordLetters + 1> letters{};
    std::size_t count = 0;
    bool joined = false;
    std::optional<std::size_t> plainLetter; // where a letter a to z stands just before
    bool afterLetter = false;               // the character before is a letter
    std::optional<std::string_view> joiner; // a joiner after a letter, waiting for the next
    // A letter of the word, plain or folded: a joiner before it stood between two letters.
    const auto add = [&](char letter) {
        if (count < letters.size())
            letters[count] = letter;
        ++count;
        joined = joined || joiner.has_value();
        joiner.reset();
        afterLetter = true;
    };
    for (std::size_t at = 0; at < text.size();) {
        // Plain letters, most of any list, without decoding.
        if (isAsciiLetter(text[at])) {
            add(static_cast<char>(text[at] & ~0x20));
            plainLetter = at;
            ++at;
            continue;
        }
        const Utf8Character c = decodeAt(text, at);
        const std::string_view written = text.substr(at, c.length);
        if (!c.valid)
            return refused(text, quoted(written) + " n'est pas un caractère UTF-8");
        if (c.codePoint == kSoftHyphen) {
            // Dropped as if it were not there: the accent or the letter after it goes on.
            at += c.length;
            continue;
        }
        // A letter takes one accent at most: whatever follows has no plain letter before it.
        const std::optional<std::size_t> accented = std::exchange(plainLetter, std::nullopt);
        if (isCombiningMark(c.codePoint) && accented) {
            // The accent of the letter just before, which is counted already.
            if (!isFrenchDecomposed(text[*accented], c.codePoint)) {
                return refused(text, quoted(text.substr(*accented, at + c.length - *accented)) +
                                         " n'est pas une lettre du français");
            }
            at += c.length;
            continue;
        }
        if (isJoiner(c.codePoint)) {
            if (!afterLetter)
                return refused(text, quoted(written) + " n'est permis qu'entre deux lettres");
            joiner = written;
            afterLetter = false;
            at += c.length;
            continue;
        }
        if (isSpace(c.codePoint))
            return refused(text, "une espace n'est pas une lettre");
        if (c.codePoint == 0)
            return refused(text, "octet nul");
        const std::string_view folding = folded(c.codePoint);
        if (folding.empty()) {
            return refused(text, quoted(nameOf(written)) +
                                     (c.codePoint < 0x80 ? " n'est pas une lettre"
                                                         : " n'est pas une lettre du français"));
        }
        for (const char letter : folding)
            add(letter);
        at += c.length;
    }
    if (joiner)
        return refused(text, quoted(*joiner) + " n'est permis qu'entre deux lettres");
    if (count > kMaxWordLetters)
        return refused(text, "plus de " + std::to_string(kMaxWordLetters) + " lettres");
    FoldedWord word;
    word.kind = FoldedWord::Kind::Word;
    word.text = text;
    word.word.assign(letters.data(), count);
    word.joined = joined;
    return word;
}

} // namespace zorva::cli
