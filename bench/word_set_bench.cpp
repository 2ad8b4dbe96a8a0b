// Which set keeps the words of a command: the standard library's node-based unordered_set beside
// Abseil's open-addressing flat_hash_set, on what the many-word commands do with it. An import
// of 100,000 words inserts each once; the add then looks up every slot of a list of 1,000,000
// words (few of them among the 100,000).
#include <absl/container/flat_hash_set.h>
#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

std::vector<std::string> words(std::size_t count, char tag)
{
    std::vector<std::string> result;
    result.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        std::string word(1, tag);
        for (std::size_t m = n * 2654435761U; word.size() < 9; m /= 26)
            word += static_cast<char>('A' + m % 26);
        word += std::to_string(n); // distinct
        result.push_back(std::move(word));
    }
    return result;
}

const std::vector<std::string> kCommandWords = words(100000, 'I');
const std::vector<std::string> kListWords = words(1000000, 'L');

template <typename Set> void BM_InsertThenLookUp(benchmark::State& state)
{
    for (auto _ : state) {
        Set set;
        for (const auto& word : kCommandWords)
            set.insert(std::string_view(word));
        std::size_t found = 0;
        for (const auto& word : kListWords)
            found += set.count(std::string_view(word));
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK_TEMPLATE(BM_InsertThenLookUp, std::unordered_set<std::string_view>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_InsertThenLookUp, absl::flat_hash_set<std::string_view>)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
