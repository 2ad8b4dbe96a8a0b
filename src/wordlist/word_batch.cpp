#include "wordlist/word_batch.h"

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>
#include <algorithm>
#include <limits>
#include <new>

namespace zorva {

WordBatch::WordBatch()
    : m_store(std::make_unique<Store>()), m_index(0, Hash{m_store.get()}, Equal{m_store.get()})
{
}

std::size_t WordBatch::Hash::operator()(std::string_view word) const
{
    // Abseil's own string_view: Debian builds Abseil with a string_view of its own, and
    // absl::Hash of std::string_view falls back to std::hash.
    return absl::Hash<absl::string_view>{}(absl::string_view(word.data(), word.size()));
}

void WordBatch::reserve(std::size_t words)
{
    m_store->ends.reserve(words);
    m_index.reserve(words);
}

void WordBatch::push(std::string_view word)
{
    // Places and ends are 32 bits wide: four bytes a word, not eight.
    Store& store = *m_store;
    if (store.bytes.size() + word.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    const auto place = static_cast<std::uint32_t>(store.ends.size());
    store.bytes += word;
    store.ends.push_back(static_cast<std::uint32_t>(store.bytes.size()));
    if (!word.empty()) {
        m_lengths.set(std::min(word.size(), kLongest));
        m_firstBytes.set(static_cast<unsigned char>(word[0]));
    }
    const auto [at, inserted] = m_index.insert(place);
    if (!inserted)
        m_repeats.emplace(place, *at);
}

std::optional<std::size_t> WordBatch::findInIndex(std::string_view word) const
{
    const auto at = m_index.find(word);
    if (at == m_index.end())
        return std::nullopt;
    return *at;
}

std::size_t WordBatch::firstOf(std::size_t i) const
{
    const auto repeated = m_repeats.find(static_cast<std::uint32_t>(i));
    return repeated == m_repeats.end() ? i : repeated->second;
}

} // namespace zorva
