// Counting a word's characters when the list holds bytes that are not valid UTF-8: every byte
// that starts no complete sequence is a character of its own, so the mask has one " _" for it
// and nothing is swallowed or split.
#include "game/characters.h"
#include "support.h"

namespace zorva {
namespace {

TEST(Characters, InvalidUtf8CountsOneCharacterPerStrayByte)
{
    const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> cases{
        // Valid text, for comparison: an accented capital is one character of two bytes.
        {"\xC3\x89T\xC3\x89", {"\xC3\x89", "T", "\xC3\x89"}},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", {"\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        // Latin-1: É and È are single bytes that would start a two-byte sequence.
        {"\xC9T\xC9", {"\xC9", "T", "\xC9"}},
        {"\xC8\xC9", {"\xC8", "\xC9"}},
        {"CAF\xC9", {"C", "A", "F", "\xC9"}},
        // Sequences cut short by the end of the word or by a letter.
        {"AB\xC3", {"A", "B", "\xC3"}},
        {"\xE2\x82", {"\xE2", "\x82"}},
        {"\xE2\x82Z", {"\xE2", "\x82", "Z"}},
        {"\xF0\x9F\x98", {"\xF0", "\x9F", "\x98"}},
        {"\xF0\x9F\x98Z\xC3\x89", {"\xF0", "\x9F", "\x98", "Z", "\xC3\x89"}},
        // Bytes that start nothing: stray continuations, overlong leads, beyond the range.
        {"\x80\xBF", {"\x80", "\xBF"}},
        {"\xC0\xAF", {"\xC0", "\xAF"}},
        {"\xF5\x80\x80\x80", {"\xF5", "\x80", "\x80", "\x80"}},
        {"\xFF", {"\xFF"}},
        // Overlong three- and four-byte forms (an A, a slash, U+07FF, U+FFFF), a surrogate, past
        // U+10FFFF; and the smallest code point of each length, which is no overlong form.
        {"\xE0\x81\x81mi", {"\xE0", "\x81", "\x81", "m", "i"}},
        {"\xF0\x80\x80\xAF", {"\xF0", "\x80", "\x80", "\xAF"}},
        {"\xE0\x9F\xBF", {"\xE0", "\x9F", "\xBF"}},
        {"\xF0\x8F\xBF\xBF", {"\xF0", "\x8F", "\xBF", "\xBF"}},
        {"\xED\xA0\x80", {"\xED", "\xA0", "\x80"}},
        {"\xF4\x90\x80\x80", {"\xF4", "\x90", "\x80", "\x80"}},
        {"\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", {"\xC2\x80", "\xE0\xA0\x80", "\xF0\x90\x80\x80"}},
    };
    for (const auto& [word, characters] : cases) {
        std::string shown;
        for (const char c : word)
            shown += std::to_string(static_cast<unsigned char>(c)) + " ";
        // Continuation bytes just past the end: a sequence cut short must not reach them.
        const std::string buffer = std::string(word) + "\x80\x80\x80";
        EXPECT_EQ(charactersOf(std::string_view(buffer).substr(0, word.size())), characters)
            << shown;
        // Walked from the end, the word splits where it splits from the start.
        std::vector<std::string_view> backwards;
        for (std::size_t end = word.size(); end > 0;) {
            const std::size_t begin = characterStartBefore(word, end);
            backwards.insert(backwards.begin(), word.substr(begin, end - begin));
            end = begin;
        }
        EXPECT_EQ(backwards, characters) << shown;
    }
}

} // namespace
} // namespace zorva
