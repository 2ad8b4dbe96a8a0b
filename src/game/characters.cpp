#include "game/characters.h"

namespace zorva {

Utf8Character decodeAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t c = 0;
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
        return {};
    }
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The shortest form only: an overlong sequence would let a byte hide behind another.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {};
    return {c, length, true};
}

std::size_t characterStartBefore(std::string_view text, std::size_t end)
{
    // A valid sequence that ends here began at its lead byte, which no valid sequence before it
    // can hold: the walk from the start meets it there. Otherwise the last byte stands alone.
    for (std::size_t length = 4; length >= 2; --length) {
        if (end >= length) {
            const Utf8Character c = decodeAt(text, end - length);
            if (c.valid && c.length == length)
                return end - length;
        }
    }
    return end - 1;
}

std::vector<std::string_view> charactersOf(std::string_view text)
{
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decodeAt(text, at).length;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

} // namespace zorva
