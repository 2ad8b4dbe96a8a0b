/*
 * Prepares outside text for a terminal. `oneLine` folds line breaks into separators, and
 * `cannotBeSeen` decides which code points a terminal would hide or obey. `nameOf` and `shown`
 * both rely on `cannotBeSeen`: the first names one such character by its code point, the second
 * escapes the bytes of each one as \xNN. `showMessage` runs a box's text through `oneLine`, then
 * `shown`, and counts the box by its icon.
 */
#include "cli/terminal_display.h"

#include "game/characters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zorva::cli {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Unicode's default ignorable characters, which a terminal draws as nothing, and the line and
// paragraph separators, which some break the line at.
constexpr std::array<std::pair<char32_t, char32_t>, 17> kDrawnAsNothing{{
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x061C, 0x061C},
    {0x115F, 0x1160},
    {0x17B4, 0x17B5},
    {0x180B, 0x180F},
    {0x200B, 0x200F},
    {0x2028, 0x202E},
    {0x2060, 0x206F},
    {0x3164, 0x3164},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFFB},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
}};

} // namespace

std::string oneLine(std::string_view text)
{
    std::string line;
    // Breaks before the first kept character are dropped because `line` is still empty; breaks
    // after the last one are dropped because no character follows. For example, "Titre\n\nTexte"
    // gives two breaks, so " — " is inserted.
    int breaks = 0; // line ends since the last character kept
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n' || c == '\r') {
            // CR LF is one line end.
            if (!(c == '\n' && at > 0 && text[at - 1] == '\r'))
                ++breaks;
            continue;
        }
        if (breaks > 0 && !line.empty())
            line += breaks > 1 ? " — " : " ";
        breaks = 0;
        line += c;
    }
    return line;
}

bool cannotBeSeen(char32_t c)
{
    // C0 controls, DEL and the C1 controls.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    return std::any_of(kDrawnAsNothing.begin(), kDrawnAsNothing.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::string nameOf(std::string_view character)
{
    const Utf8Character c = decodeAt(character, 0);
    if (!c.valid || !cannotBeSeen(c.codePoint))
        return std::string(character);
    std::string name = "U+";
    // The number of hex digits grows with the code point: U+202E gives "202E" (4 digits), U+1BCA0
    // gives 5 and anything above 0xFFFFF gives 6.
    const int digits = c.codePoint > 0xFFFF ? (c.codePoint > 0xFFFFF ? 6 : 5) : 4;
    for (int digit = digits - 1; digit >= 0; --digit)
        name += kHex[(c.codePoint >> (4 * digit)) & 0xF];
    return name;
}

std::string shown(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character c = decodeAt(text, at);
        const std::string_view written = text.substr(at, c.length);
        at += c.length;
        if (c.valid && !cannotBeSeen(c.codePoint)) {
            safe += written;
            continue;
        }
        // Escaping each byte, not the code point, also covers bytes that are not valid UTF-8.
        for (const char each : written) {
            const auto byte = static_cast<unsigned char>(each);
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0xF];
        }
    }
    return safe;
}

void TerminalDisplay::showMessage(std::string_view, std::string_view text, MessageIcon icon)
{
    // Only `Critical` counts as a failure; every other icon counts as a refusal. The title is
    // never printed.
    ++(icon == MessageIcon::Critical ? m_failures : m_refusals);
    m_err << "zorva: " << shown(oneLine(text)) << '\n';
}

} // namespace zorva::cli
