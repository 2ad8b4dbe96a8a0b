// Costs of the operations that touch the word list, each beside a plain read (or read and
// atomic copy) of the same file in the same run.
#include "game/new_game.h"
#include "display/null_display.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zorva;

std::string wordNumber(std::int64_t n)
{
    std::string word;
    do {
        word += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n > 0);
    return word + "MOT";
}

// A full dictionary of this many words, made once per size.
const std::filesystem::path& dictionaryOf(std::int64_t words)
{
    static std::map<std::int64_t, std::filesystem::path> made;
    auto& path = made[words];
    if (path.empty()) {
        const auto folder =
            std::filesystem::temp_directory_path() /
            ("zorva-bench-" + std::to_string(::getpid()) + "-" + std::to_string(words));
        std::filesystem::create_directories(folder);
        path = folder / "dico.txt";
        std::ofstream out(path, std::ios::binary);
        for (std::int64_t line = 0; line * 10 < words; ++line) {
            out << markerText(10 * (line + 1)) << ',';
            for (int k = 0; k < 10; ++k)
                out << wordNumber(line * 10 + k) << ',';
            out << "\r\n";
        }
    }
    return path;
}

std::string readWhole(const std::filesystem::path& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// The file read once, sequentially, into memory: what any reader that keeps the text pays.
void BM_BaselineRead(benchmark::State& state)
{
    const auto& path = dictionaryOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(readWhole(path));
}

// A floor below which nothing that looks at the bytes can go: every byte copied once out of the
// page cache into one reused buffer, looked at by nobody.
void BM_BaselineStreamFloor(benchmark::State& state)
{
    const auto& path = dictionaryOf(state.range(0));
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_SlotCountRefresh(benchmark::State& state)
{
    const Dictionary dictionary(dictionaryOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(dictionary.slotCount());
}

void BM_NewGame(benchmark::State& state)
{
    const Dictionary dictionary(dictionaryOf(state.range(0)));
    const std::int32_t slotCount = dictionary.slotCount();
    SystemRandom random;
    NullDisplay display;
    GameState game;
    for (auto _ : state)
        benchmark::DoNotOptimize(newGame(game, display, dictionary, slotCount, random));
}

// The same file read, and written back whole through a temporary, fsync and rename.
void BM_BaselineReadAndReplace(benchmark::State& state)
{
    const auto& path = dictionaryOf(state.range(0));
    for (auto _ : state) {
        const std::string bytes = readWhole(path);
        benchmark::DoNotOptimize(replaceFileAtomically(path, bytes));
    }
}

// Each iteration adds a word and deletes it again, so the file keeps its size; the figure is
// for the pair, to be held against two baselines.
void BM_AddThenDelete(benchmark::State& state)
{
    const Dictionary dictionary(dictionaryOf(state.range(0)));
    NullDisplay display;
    display.answer = "NOUVEAUMOT";
    for (auto _ : state) {
        benchmark::DoNotOptimize(addWord(dictionary, display));
        benchmark::DoNotOptimize(deleteWord(dictionary, display));
    }
    if (display.messages != 0)
        state.SkipWithError("a command was refused");
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BaselineRead)->Apply(sizes);
BENCHMARK(BM_BaselineStreamFloor)->Apply(sizes);
BENCHMARK(BM_SlotCountRefresh)->Apply(sizes);
BENCHMARK(BM_NewGame)->Apply(sizes);
BENCHMARK(BM_BaselineReadAndReplace)->Apply(sizes);
BENCHMARK(BM_AddThenDelete)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
