#include "wordlist/word_batch.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorva {
namespace {

// Word n of a family: the tag, then n in base 26; lengths from two letters to six.
std::string wordNumber(std::size_t n, char tag)
{
    std::string word(1, tag);
    do {
        word += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n > 0);
    return word;
}

using Places = std::vector<std::optional<std::size_t>>;

// Hands the words to each(group, places) sixteen at a time, as an import does: places[i] for
// words[i].
template <typename Each> Places inGroups(const std::vector<std::string>& words, Each each)
{
    Places places(words.size());
    for (std::size_t at = 0; at < words.size(); at += WordBatch::kFindTogether) {
        const std::size_t count = std::min(WordBatch::kFindTogether, words.size() - at);
        const std::vector<std::string_view> group(words.begin() + static_cast<std::ptrdiff_t>(at),
                                                  words.begin() +
                                                      static_cast<std::ptrdiff_t>(at + count));
        each(group, std::span(places).subspan(at, count));
    }
    return places;
}

Places pushAll(WordBatch& batch, const std::vector<std::string>& words)
{
    return inGroups(words, [&](const auto& group, auto first) { batch.pushEachNew(group, first); });
}

Places findAll(const WordBatch& batch, const std::vector<std::string>& words)
{
    return inGroups(words, [&](const auto& group, auto found) { batch.findEach(group, found); });
}

TEST(WordBatch, AmongManyWordsEachIsFoundAtItsOwnPlaceAndNoOtherIs)
{
    // Enough words that many index slots seem to hold a word they do not: each must still be
    // told apart by its bytes.
    constexpr std::size_t kWords = 200000;
    std::vector<std::string> words;
    std::vector<std::string> absent;
    for (std::size_t n = 0; n < kWords; ++n) {
        words.push_back(wordNumber(n, 'W'));
        absent.push_back(wordNumber(n, 'X'));
    }
    WordBatch batch;
    batch.reserve(kWords / 2); // the index grows on the way, as on a file of unknown size
    for (const auto& first : pushAll(batch, words))
        ASSERT_FALSE(first);
    ASSERT_EQ(batch.size(), kWords);

    const auto found = findAll(batch, words);
    const auto again = pushAll(batch, words); // every one a repeat now
    for (std::size_t i = 0; i < kWords; ++i) {
        ASSERT_EQ(found[i], i) << words[i];
        ASSERT_EQ(again[i], i) << words[i];
        ASSERT_EQ(batch[i], words[i]);
    }
    for (const auto& place : findAll(batch, absent))
        ASSERT_FALSE(place);
    EXPECT_EQ(batch.size(), kWords);
}

TEST(WordBatch, WordsGivenOneByOneAreFoundLikeTheOthers)
{
    WordBatch batch;
    batch.push("LOUP");
    batch.push("CHAT");
    batch.push("LOUP"); // given again: its first place is 0
    const auto first = pushAll(batch, {"ZEBRE", "CHAT", "LOUP", "ZEBRE"});
    EXPECT_EQ(first, (Places{std::nullopt, 1, 0, 3}));
    EXPECT_EQ(batch.find("CHAT"), 1U);
    EXPECT_EQ(findAll(batch, {"LOUP", "ZEBRE", "PUMA"}), (Places{0, 3, std::nullopt}));
    EXPECT_EQ(batch.firstOf(2), 0U);
    EXPECT_EQ(batch.firstOf(1), 1U);
}

TEST(WordBatch, OnceTheIndexIsReleasedTheWordsStayAndNothingIsLookedUp)
{
    WordBatch batch;
    batch.push("LOUP");
    batch.push("CHAT");
    batch.releaseIndex();
    EXPECT_EQ(batch.size(), 2U);
    EXPECT_EQ(batch[1], "CHAT");
    EXPECT_THROW((void)batch.find("CHAT"), std::logic_error);
    EXPECT_THROW(batch.push("PUMA"), std::logic_error);
}

} // namespace
} // namespace zorva
