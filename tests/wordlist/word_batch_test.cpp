#include "wordlist/word_batch.h"

#include <gtest/gtest.h>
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
    for (const auto& word : words)
        batch.push(word);
    for (const auto& word : words)
        batch.push(word); // every one a repeat now
    ASSERT_EQ(batch.size(), 2 * kWords);
    for (std::size_t i = 0; i < kWords; ++i) {
        ASSERT_EQ(batch.find(words[i]), i) << words[i];
        ASSERT_EQ(batch.firstOf(i), i) << words[i];
        ASSERT_EQ(batch.firstOf(kWords + i), i) << words[i];
        ASSERT_EQ(batch[i], words[i]);
        ASSERT_EQ(batch[kWords + i], words[i]);
    }
    for (const auto& word : absent)
        ASSERT_FALSE(batch.find(word)) << word;
}

} // namespace
} // namespace zorva
