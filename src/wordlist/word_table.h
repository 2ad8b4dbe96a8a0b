// A table of words seen, each with a number, looked up by open addressing over small entries:
// adding 100,000 words at once looks up every word of the list and of the import, and a
// node-based set spent most of that time allocating nodes and missing the cache.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zorva {

class WordTable {
public:
    /// A table with room for about this many words; it grows when they are more.
    explicit WordTable(std::size_t expected)
    {
        m_words.reserve(expected);
        m_places.resize(std::bit_ceil(2 * expected + 16));
    }

    /// Adds the word with its number, unless it is there already; either way, the number that
    /// the word has in the table. The word's bytes must outlive the table. Empty words are not
    /// kept.
    std::size_t insert(std::string_view word, std::size_t number)
    {
        if (word.empty())
            return number;
        if (2 * (m_words.size() + 1) > m_places.size())
            grow();
        const std::size_t hash = std::hash<std::string_view>{}(word);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = m_places.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Place& place = m_places[i];
            if (place.word == 0) {
                m_words.push_back({word, number, hash});
                place = {tag, static_cast<std::uint32_t>(m_words.size())};
                return number;
            }
            const Word& seen = m_words[place.word - 1];
            if (place.tag == tag && seen.text == word)
                return seen.number;
        }
    }

private:
    struct Word {
        std::string_view text;
        std::size_t number;
        std::size_t hash;
    };
    struct Place {
        std::uint32_t tag = 0;  // high bits of the word's hash: most mismatches stop here
        std::uint32_t word = 0; // 1 + the word's index; 0 for a free place
    };

    void grow()
    {
        m_places.assign(2 * m_places.size(), Place{});
        const std::size_t mask = m_places.size() - 1;
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            std::size_t i = m_words[w].hash & mask;
            while (m_places[i].word != 0)
                i = (i + 1) & mask;
            m_places[i] = {static_cast<std::uint32_t>(m_words[w].hash >> 32),
                           static_cast<std::uint32_t>(w + 1)};
        }
    }

    std::vector<Word> m_words;
    std::vector<Place> m_places;
};

} // namespace zorva
