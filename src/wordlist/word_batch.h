// Many words for one command, kept back to back in the order given, with an index that finds a
// word's first place: the bytes of the words and a few more per word, where a vector of strings
// and a set of strings would take several times the input (an import of millions of words).
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

class WordBatch {
public:
    WordBatch();

    /// Makes room for about this many words at once: the index then never grows by rehashing
    /// every word it holds.
    void reserve(std::size_t words);
    /// Appends a word (it may stand already; see firstOf).
    void push(std::string_view word);
    /// The same for several words (at most kFindTogether), in order: first[i] for words[i] (a
    /// word may stand earlier among them). Their places in the index are fetched from memory
    /// together rather than one after the other.
    void pushEachNew(std::span<const std::string_view> words,
                     std::span<std::optional<std::size_t>> first);
    /// Frees the index (and the marks beside the words, which only the index reads): the words
    /// stay, but nothing can be pushed or found any more. An add of many words calls it once the
    /// list has been looked up, so that the new text is built in the memory the index held.
    void releaseIndex();
    /// The place of the word's first appearance, or nothing.
    std::optional<std::size_t> find(std::string_view word) const;
    /// The same for several words (at most kFindTogether), found[i] for words[i]: their places
    /// in the index are fetched from memory together rather than one after the other.
    void findEach(std::span<const std::string_view> words,
                  std::span<std::optional<std::size_t>> found) const;
    static constexpr std::size_t kFindTogether = 16;

    std::size_t size() const noexcept { return m_store->ends.size(); }
    /// The bytes of all the words together.
    std::size_t bytes() const noexcept { return m_store->bytes.size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view operator[](std::size_t i) const { return m_store->word(i); }
    /// The place of the first word equal to word i (i itself for a first appearance).
    std::size_t firstOf(std::size_t i) const
    {
        if (m_repeats.empty())
            return i;
        const auto repeated = m_repeats.find(static_cast<std::uint32_t>(i));
        return repeated == m_repeats.end() ? i : repeated->second;
    }

private:
    void requireIndex() const;

    struct Store {
        std::string bytes;               // the words back to back
        std::vector<std::uint32_t> ends; // where each word ends in bytes
        // A byte of each word's hash: an index slot that only seems to hold a word (Abseil tells
        // slots apart by seven bits of the hash) is mostly told apart by it, without reading the
        // word's end and bytes, which are seldom in the cache.
        std::vector<std::uint8_t> marks;
        std::string_view word(std::size_t i) const
        {
            const std::size_t begin = i == 0 ? 0 : ends[i - 1];
            return std::string_view(bytes).substr(begin, ends[i] - begin);
        }
        std::uint32_t append(std::string_view word, std::size_t hash);
    };
    // A word with its hash worked out once, for a look-up in two steps.
    struct Hashed {
        std::string_view word;
        std::size_t hash;
    };
    // Hashes the words (at most kFindTogether) into keys and fetches their places in the index
    // from memory: how many.
    std::size_t hashAndFetch(std::span<const std::string_view> words,
                             std::array<Hashed, kFindTogether>& keys) const;
    // The byte of a hash kept in marks: its highest, which neither the slot (from the lowest
    // bits up) nor the seven bits of Abseil's control byte depend on, for any table this holds.
    static std::uint8_t markOf(std::size_t hash)
    {
        return static_cast<std::uint8_t>(hash >> (std::numeric_limits<std::size_t>::digits - 8));
    }
    // Hashes and compares places by their words, and words themselves, so that a word is looked
    // up without a copy.
    struct Hash {
        using is_transparent = void;
        const Store* store;
        std::size_t operator()(const Hashed& key) const { return key.hash; }
        std::size_t operator()(std::string_view word) const;
        std::size_t operator()(std::uint32_t place) const { return (*this)(store->word(place)); }
    };
    struct Equal {
        using is_transparent = void;
        const Store* store;
        std::string_view text(std::string_view word) const { return word; }
        std::string_view text(std::uint32_t place) const { return store->word(place); }
        std::string_view text(const Hashed& key) const { return key.word; }
        template <typename A, typename B> bool operator()(const A& a, const B& b) const
        {
            return text(a) == text(b);
        }
        bool operator()(std::uint32_t place, const Hashed& key) const
        {
            return store->marks[place] == markOf(key.hash) && text(place) == key.word;
        }
        bool operator()(const Hashed& key, std::uint32_t place) const
        {
            return (*this)(place, key);
        }
        bool operator()(std::uint32_t a, std::uint32_t b) const
        {
            return store->marks[a] == store->marks[b] && text(a) == text(b);
        }
    };

    // On the heap, so that the index's view of it survives a move of the batch.
    std::unique_ptr<Store> m_store;
    absl::flat_hash_set<std::uint32_t, Hash, Equal> m_index;
    bool m_indexReleased = false;
    // The first place of each word given again (an import gives none: it costs nothing there).
    absl::flat_hash_map<std::uint32_t, std::uint32_t> m_repeats;
};

} // namespace zorva
