// The words of one command, kept back to back in the order given, with an index that finds a
// word's first place: the bytes of the words and a few more per word (an import of millions of
// words).
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

class WordBatch {
public:
    WordBatch();

    /// Makes room for about this many words.
    void reserve(std::size_t words);
    /// Appends a word, which may stand already (see firstOf).
    void push(std::string_view word);
    /// False when no word of the batch has this word's length and first byte: a look-up of a
    /// list's words, for a few words, mostly ends here, without hashing the word.
    bool mayHold(std::string_view word) const
    {
        return !word.empty() && m_lengths[std::min(word.size(), kLongest)] &&
               m_firstBytes[static_cast<unsigned char>(word[0])];
    }
    /// The place of the word's first appearance, or nothing.
    std::optional<std::size_t> find(std::string_view word) const
    {
        if (!mayHold(word))
            return std::nullopt;
        return findInIndex(word);
    }

    std::size_t size() const noexcept { return m_store->ends.size(); }
    /// The bytes of all the words together.
    std::size_t bytes() const noexcept { return m_store->bytes.size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view operator[](std::size_t i) const { return m_store->word(i); }
    /// The place of the first word equal to word i (i itself for a first appearance).
    std::size_t firstOf(std::size_t i) const;

private:
    std::optional<std::size_t> findInIndex(std::string_view word) const;

    struct Store {
        std::string bytes;               // the words back to back
        std::vector<std::uint32_t> ends; // where each word ends in bytes
        std::string_view word(std::size_t i) const
        {
            const std::size_t begin = i == 0 ? 0 : ends[i - 1];
            return std::string_view(bytes).substr(begin, ends[i] - begin);
        }
    };
    // Hashes and compares places by their words, and words themselves, so that a word is looked
    // up without a copy.
    struct Hash {
        using is_transparent = void;
        const Store* store;
        std::size_t operator()(std::string_view word) const;
        std::size_t operator()(std::uint32_t place) const { return (*this)(store->word(place)); }
    };
    struct Equal {
        using is_transparent = void;
        const Store* store;
        std::string_view text(std::string_view word) const { return word; }
        std::string_view text(std::uint32_t place) const { return store->word(place); }
        template <typename A, typename B> bool operator()(const A& a, const B& b) const
        {
            return text(a) == text(b);
        }
    };

    // On the heap, so that the index's view of it survives a move of the batch.
    std::unique_ptr<Store> m_store;
    absl::flat_hash_set<std::uint32_t, Hash, Equal> m_index;
    // The first place of each word given again.
    absl::flat_hash_map<std::uint32_t, std::uint32_t> m_repeats;
    // The lengths (up to kLongest) and first bytes of the words (see mayHold).
    static constexpr std::size_t kLongest = 63;
    std::bitset<kLongest + 1> m_lengths;
    std::bitset<256> m_firstBytes;
};

} // namespace zorva
