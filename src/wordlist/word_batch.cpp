#include "wordlist/word_batch.h"

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>
#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>

namespace zorva {

WordBatch::WordBatch()
    : m_store(std::make_unique<Store>()), m_index(0, Hash{m_store.get()}, Equal{m_store.get()})
{
}

std::size_t WordBatch::Hash::operator()(std::string_view word) const
{
    // Abseil's own string_view: Debian builds Abseil with a string_view of its own, and
    // absl::Hash of std::string_view falls back to std::hash, three times slower on short words.
    return absl::Hash<absl::string_view>{}(absl::string_view(word.data(), word.size()));
}

void WordBatch::requireIndex() const
{
    if (m_indexReleased)
        throw std::logic_error("WordBatch: the index was released");
}

std::uint32_t WordBatch::Store::append(std::string_view word, std::size_t hash)
{
    // Places and ends are 32 bits wide: four bytes a word, not eight.
    if (bytes.size() + word.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    const auto place = static_cast<std::uint32_t>(ends.size());
    bytes += word;
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    marks.push_back(markOf(hash));
    return place;
}

void WordBatch::reserve(std::size_t words)
{
    requireIndex();
    m_store->ends.reserve(words);
    m_store->marks.reserve(words);
    m_index.reserve(words);
}

void WordBatch::push(std::string_view word)
{
    requireIndex();
    // The word is stored whether it stands already or not; the index keeps its first place.
    const std::size_t hash = Hash{m_store.get()}(word);
    const std::uint32_t place = m_store->append(word, hash);
    const Hashed key{m_store->word(place), hash};
    bool inserted = false;
    const auto at = m_index.lazy_emplace(key, [&](const auto& construct) {
        construct(place);
        inserted = true;
    });
    if (!inserted)
        m_repeats.emplace(place, *at);
}

std::size_t WordBatch::hashAndFetch(std::span<const std::string_view> words,
                                    std::array<Hashed, kFindTogether>& keys) const
{
    // Each look-up misses the cache once the index outgrows it: the misses of all the words are
    // waited for together (bench/import_bench.cpp).
    const std::size_t count = std::min(words.size(), keys.size());
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = {words[i], Hash{m_store.get()}(words[i])};
        m_index.prefetch(keys[i]);
    }
    return count;
}

void WordBatch::pushEachNew(std::span<const std::string_view> words,
                            std::span<std::optional<std::size_t>> first)
{
    requireIndex();
    std::array<Hashed, kFindTogether> keys;
    const std::size_t count = hashAndFetch(words, keys);
    for (std::size_t i = 0; i < count; ++i) {
        bool added = false;
        const auto at = m_index.lazy_emplace(keys[i], [&](const auto& construct) {
            construct(m_store->append(keys[i].word, keys[i].hash));
            added = true;
        });
        first[i] = added ? std::nullopt : std::optional<std::size_t>(*at);
    }
}

void WordBatch::releaseIndex()
{
    m_index = decltype(m_index)(0, Hash{m_store.get()}, Equal{m_store.get()});
    m_store->marks = {};
    m_indexReleased = true;
}

std::optional<std::size_t> WordBatch::find(std::string_view word) const
{
    requireIndex();
    const auto at = m_index.find(word);
    if (at == m_index.end())
        return std::nullopt;
    return *at;
}

void WordBatch::findEach(std::span<const std::string_view> words,
                         std::span<std::optional<std::size_t>> found) const
{
    requireIndex();
    std::array<Hashed, kFindTogether> keys;
    const std::size_t count = hashAndFetch(words, keys);
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = m_index.find(keys[i], keys[i].hash);
        found[i] = at == m_index.end() ? std::nullopt : std::optional<std::size_t>(*at);
    }
}

} // namespace zorva
