// How often each slot comes out of the draw, on small lists with missing, repeated and odd
// markers. The expected share of every slot is worked out here from the addressing rules alone:
// each number from 10 to slotCount + 9 reaches one slot, and the word is uniform over the numbers
// that reach a filled slot, so a slot's share is the count of numbers reaching it over the count
// reaching any filled slot. Many seeded games are then checked against those shares.
//
// The rules, as the draw states them:
// - number n wants the first line whose marker (the text before its first comma) is " " followed
//   by n with its last digit turned to 0;
// - when no line carries that marker, n reaches the file's last line;
// - the last digit of n picks the slot, 0 picking slot 10;
// - a slot that is empty or holds spaces only is never drawn.
// Every row ends with a block line, so "the last line" means the same whether or not the reader
// skips trailing lines that carry no marker. Should that reading change, lastLineOf is the one
// place to follow it.
#include "game/new_game.h"
#include "support.h"

#include <cmath>
#include <map>
#include <sstream>

namespace zorva {
namespace {

using testing::FakeDisplay;
using testing::SeededRandom;
using testing::TempDir;
using testing::writeFile;

struct DrawRow {
    const char* name;
    std::vector<std::string> lines;       // written with CR LF after each
    std::map<std::string, double> shares; // by hand, as a check on the enumeration below
};

void PrintTo(const DrawRow& row, std::ostream* out)
{
    *out << row.name;
}

// The text between the k-th and (k+1)-th comma, or empty when there are not enough commas.
std::string fieldAfterComma(const std::string& line, int k)
{
    std::size_t start = std::string::npos;
    int seen = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ',')
            continue;
        ++seen;
        if (seen == k)
            start = i + 1;
        else if (seen == k + 1)
            return line.substr(start, i - start);
    }
    return {};
}

std::string lastLineOf(const std::vector<std::string>& lines)
{
    return lines.back();
}

// The slot count as a reader of the last line sees it: the number after the leading spaces.
std::int32_t slotCountOf(const std::vector<std::string>& lines)
{
    const std::string last = lastLineOf(lines);
    std::size_t i = 0;
    while (i < last.size() && last[i] == ' ')
        ++i;
    std::int32_t value = 0;
    for (; i < last.size() && last[i] >= '0' && last[i] <= '9'; ++i)
        value = value * 10 + (last[i] - '0');
    return value;
}

// Numbers reaching each filled slot, by word (every row's words are distinct).
std::map<std::string, int> numbersReaching(const std::vector<std::string>& lines)
{
    std::map<std::string, int> reached;
    const std::int32_t slotCount = slotCountOf(lines);
    for (std::int64_t n = 10; n <= std::int64_t{slotCount} + 9; ++n) {
        const std::string wanted = " " + std::to_string(n / 10 * 10);
        std::string line = lastLineOf(lines);
        for (const auto& candidate : lines) {
            const auto comma = candidate.find(',');
            if (comma != std::string::npos && candidate.substr(0, comma) == wanted) {
                line = candidate;
                break;
            }
        }
        const int slot = n % 10 == 0 ? 10 : static_cast<int>(n % 10);
        const std::string word = fieldAfterComma(line, slot);
        if (word.find_first_not_of(' ') != std::string::npos)
            ++reached[word];
    }
    return reached;
}

std::vector<DrawRow> drawRows()
{
    return {
        // Full first line, one word on the second: uniform over eleven words.
        {"TwoLinesInStepsOfTen",
         {" 10,A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,", " 20,B1,,,,,,,,,,"},
         {{"A1", 1.0 / 11},
          {"A2", 1.0 / 11},
          {"A3", 1.0 / 11},
          {"A4", 1.0 / 11},
          {"A5", 1.0 / 11},
          {"A6", 1.0 / 11},
          {"A7", 1.0 / 11},
          {"A8", 1.0 / 11},
          {"A9", 1.0 / 11},
          {"A10", 1.0 / 11},
          {"B1", 1.0 / 11}}},
        // " 20" and " 30" are missing: their numbers reach the last line, so each of its slots
        // is reached three times (2x, 3x, 4x) while slot 10 of " 10" is reached by 10 alone.
        {"MissingMarkersWeighTheLastLine",
         {" 10,,,,,,,,,,DIX,", "pas une ligne de blocs", " 40,QA,QB,,,,,,,,QJ,"},
         {{"DIX", 0.1}, {"QA", 0.3}, {"QB", 0.3}, {"QJ", 0.3}}},
        // " 20" is missing: 20 and 30 both take slot 10 of the last line, 21 and 31 slot 1.
        {"ADecadeStartsAtItsZero",
         {" 10,,,,,,,,,,,", " 30,X1,,,,,,,,,X10,"},
         {{"X1", 0.5}, {"X10", 0.5}}},
        // Slot count 32: the numbers stop at 41, so slot 5 of " 40" is never reached; 20 to 39
        // find no marker and reach the last line " 32".
        {"NumbersStopAtSlotCountPlusNine",
         {" 10,UN,,,,,,,,,,", " 40,,,,,JAMAIS,,,,,,", " 32,,,TROIS,,,,,,,DIX,"},
         {{"UN", 0.2}, {"TROIS", 0.4}, {"DIX", 0.4}}},
        // " 105" wants " 100", not " 10"; 20 to 99 all reach the last line " 110".
        {"OnlyTheLastDigitIsReplaced",
         {" 10,,,,,,,,,,,", " 100,,,,,CENTCINQ,,,,,,", " 110,ONZE1,,,,,,,,,ONZE10,"},
         {{"CENTCINQ", 1.0 / 19}, {"ONZE1", 9.0 / 19}, {"ONZE10", 9.0 / 19}}},
        // The first of two " 10" lines is the one used; "20" without its space is no marker.
        {"FirstMatchAndExactMarkers",
         {" 10,PREMIER,,,,,,,,,,", " 10,SECOND,,,,,,,,,,", "20,,FAUX,,,,,,,,,", " 30,,,,,,,,,,,",
          " 20,,VINGTDEUX,,,,,,,,,"},
         {{"PREMIER", 0.5}, {"VINGTDEUX", 0.5}}},
        // A slot count of 1: the one number, 10, takes slot 10 of " 10".
        {"ASlotCountOfOne", {" 10,UN,,,,,,,,,DIX,", " 1,X,,,,,,,,,,"}, {{"DIX", 1.0}}},
    };
}

class DrawShare : public ::testing::TestWithParam<DrawRow> {};

// The chi-square value below which a correct draw stays with probability about 1 - 1e-4 (the
// Wilson-Hilferty approximation); a fixed seed makes the outcome the same on every run.
double chiSquareBound(int degrees)
{
    const double d = degrees;
    const double z = 3.72;
    return d * std::pow(1 - 2 / (9 * d) + z * std::sqrt(2 / (9 * d)), 3);
}

TEST_P(DrawShare, EachSlotComesAsOftenAsTheNumbersThatReachIt)
{
    const DrawRow& row = GetParam();
    const auto reached = numbersReaching(row.lines);
    int total = 0;
    for (const auto& [word, count] : reached)
        total += count;
    ASSERT_GT(total, 0);
    // The enumeration agrees with the shares worked out by hand in the row.
    ASSERT_EQ(reached.size(), row.shares.size());
    for (const auto& [word, share] : row.shares) {
        ASSERT_TRUE(reached.count(word)) << word;
        ASSERT_NEAR(double(reached.at(word)) / total, share, 1e-9) << word;
    }

    TempDir dir;
    std::string bytes;
    for (const auto& line : row.lines)
        bytes += line + "\r\n";
    writeFile(dir / "dico.txt", bytes);
    const Dictionary dictionary(dir / "dico.txt");
    const std::int32_t slotCount = slotCountOf(row.lines);
    ASSERT_EQ(dictionary.slotCount(), slotCount);

    SeededRandom random(20261212);
    constexpr int kGames = 20000;
    std::map<std::string, int> drawn;
    for (int i = 0; i < kGames; ++i) {
        GameState game;
        FakeDisplay display;
        ASSERT_EQ(newGame(game, display, dictionary, random), NewGameOutcome::Started);
        ++drawn[game.secretWord];
    }

    std::ostringstream table;
    double chiSquare = 0;
    for (const auto& [word, count] : reached) {
        const double expected = double(kGames) * count / total;
        const int observed = drawn.count(word) ? drawn.at(word) : 0;
        chiSquare += (observed - expected) * (observed - expected) / expected;
        table << "  " << word << ": expected " << expected << ", drawn " << observed << "\n";
    }
    for (const auto& [word, observed] : drawn) {
        if (!reached.count(word))
            ADD_FAILURE() << word << " drawn " << observed << " times; no number reaches it";
    }
    if (reached.size() > 1)
        EXPECT_LT(chiSquare, chiSquareBound(int(reached.size()) - 1)) << table.str();
    else
        EXPECT_EQ(drawn.size(), 1u) << table.str();
}

INSTANTIATE_TEST_SUITE_P(SmallLists, DrawShare, ::testing::ValuesIn(drawRows()),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace zorva
