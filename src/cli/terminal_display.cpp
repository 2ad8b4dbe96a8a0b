#include "cli/terminal_display.h"

#include "game/characters.h"

namespace zorva::cli {

std::string oneLine(std::string_view text)
{
    std::string line;
    bool pendingSpace = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            pendingSpace = !line.empty();
            continue;
        }
        if (pendingSpace)
            line += ' ';
        pendingSpace = false;
        line += c;
    }
    return line;
}

std::string shown(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string safe;
    safe.reserve(text.size());
    for (const std::string_view character : charactersOf(text)) {
        const auto first = static_cast<unsigned char>(character[0]);
        const bool control = character.size() == 1
                                 ? first < 0x20 || first >= 0x7F // C0, DEL, or not UTF-8
                                 : first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
        if (!control) {
            safe += character;
            continue;
        }
        for (const char c : character) {
            const auto byte = static_cast<unsigned char>(c);
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0xF];
        }
    }
    return safe;
}

void TerminalDisplay::showMessage(std::string_view, std::string_view text, MessageIcon icon)
{
    ++(icon == MessageIcon::Critical ? m_failures : m_refusals);
    m_err << "zorva: " << shown(oneLine(text)) << '\n';
}

} // namespace zorva::cli
