// Costs of the operations that touch the word list, each beside a plain read (or a plain read
// and atomic replacement, without the lock) of the same file in the same run.
#include "display/null_display.h"
#include "game/new_game.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zorva;

constexpr std::string_view kNewWord = "NOUVEAUMOT";

std::string wordNumber(std::int64_t n)
{
    std::string word;
    do {
        word += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n > 0);
    return word + "MOT";
}

// The lists made by this run, one folder per size, removed when the run ends.
class Lists {
public:
    Lists() = default;
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists()
    {
        for (const auto& [list, path] : m_made) {
            std::error_code ec;
            std::filesystem::remove_all(path.parent_path(), ec);
        }
    }

    // A full dictionary of this many words; with roomAtTop, its first slot is empty instead, so
    // that an add goes at the top of the file.
    const std::filesystem::path& of(std::int64_t words, bool roomAtTop = false)
    {
        auto& path = m_made[{words, roomAtTop}];
        if (path.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "zorva-bench-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("mkdtemp failed");
            path = std::filesystem::path(pattern) / "dico.txt";
            std::ofstream out(path, std::ios::binary);
            for (std::int64_t line = 0; line * 10 < words; ++line) {
                out << markerText(10 * (line + 1)) << ',';
                for (int k = 0; k < 10; ++k)
                    out << (roomAtTop && line == 0 && k == 0 ? "" : wordNumber(line * 10 + k))
                        << ',';
                out << "\r\n";
            }
        }
        return path;
    }

private:
    std::map<std::pair<std::int64_t, bool>, std::filesystem::path> m_made;
};

Lists lists;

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
    const auto& path = lists.of(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(readWhole(path));
}

// The walk alone over the list in memory: every line with its slots and their reach, as every
// command that reads the whole list sees it. The CPU that an add or a delete spends beyond the
// baseline rewrite is mostly this.
void BM_Walk(benchmark::State& state)
{
    const std::string bytes = readWhole(lists.of(state.range(0)));
    for (auto _ : state) {
        std::size_t reached = 0;
        ListWalk walk(bytes);
        while (const auto line = walk.next())
            reached += line->ownReach.count();
        benchmark::DoNotOptimize(reached);
    }
}

void BM_SlotCountRefresh(benchmark::State& state)
{
    const Dictionary dictionary(lists.of(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(dictionary.slotCount());
}

void BM_NewGame(benchmark::State& state)
{
    const Dictionary dictionary(lists.of(state.range(0)));
    SystemRandom random;
    NullDisplay display;
    GameState game;
    for (auto _ : state)
        benchmark::DoNotOptimize(newGame(game, display, dictionary, random));
}

// The same file read, written whole to a temporary beside it, fsynced, renamed over it, and the
// folder fsynced: a rewrite with no lock, no leftovers to look for and no change.
void BM_BaselineRewrite(benchmark::State& state)
{
    const auto& path = lists.of(state.range(0));
    const auto temporary = path.parent_path() / ".dico.txt.baseline";
    for (auto _ : state) {
        const std::string bytes = readWhole(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
        ok = ::rename(temporary.c_str(), path.c_str()) == 0 && ok;
        const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
        if (!ok)
            state.SkipWithError("baseline rewrite failed");
    }
}

// One locked add per iteration; the word is deleted again outside the timing, so the file keeps
// its size.
void BM_Add(benchmark::State& state)
{
    const Dictionary dictionary(lists.of(state.range(0)));
    NullDisplay display;
    display.answer = kNewWord;
    for (auto _ : state) {
        if (addWord(dictionary, display) != CommandOutcome::Changed)
            state.SkipWithError("the add failed");
        state.PauseTiming();
        deleteWord(dictionary, display);
        state.ResumeTiming();
    }
}

// One locked delete per iteration, of a word added outside the timing.
void BM_Delete(benchmark::State& state)
{
    const Dictionary dictionary(lists.of(state.range(0)));
    NullDisplay display;
    display.answer = kNewWord;
    for (auto _ : state) {
        state.PauseTiming();
        addWord(dictionary, display);
        state.ResumeTiming();
        if (deleteWord(dictionary, display) != CommandOutcome::Changed)
            state.SkipWithError("the delete failed");
    }
}

// Adds and deletes in turn, every one timed, one per iteration: the figure per command, to be
// held against one baseline rewrite. The word is out of the list before and after, whatever
// number of iterations the run makes.
void addOrDelete(benchmark::State& state, const Dictionary& dictionary)
{
    NullDisplay display;
    display.answer = kNewWord;
    bool add = true;
    for (auto _ : state) {
        if ((add ? addWord : deleteWord)(dictionary, display) != CommandOutcome::Changed)
            state.SkipWithError("a command failed");
        add = !add;
    }
    if (!add)
        deleteWord(dictionary, display);
}

void BM_AddOrDelete(benchmark::State& state)
{
    addOrDelete(state, Dictionary(lists.of(state.range(0))));
}

// The same, written in place, as a pupil writes the teacher's list: the folder takes no file of
// the writer's. Second argument 0: the word goes on a new last line (the list is full); 1: it
// goes into the first line, and every line after it changes. Third argument 1: the list is shared
// (0664) and its owner made its journal, which each write goes through with its three fsyncs; 0:
// no journal, the lines moved a page at a time.
void BM_AddOrDeleteInPlace(benchmark::State& state)
{
    const auto& path = lists.of(state.range(0), state.range(1) == 1);
    const bool journal = state.range(2) == 1;
    const auto journalPath = path.parent_path() / ".dico.txt.zorva-journal";
    std::filesystem::permissions(path, journal ? std::filesystem::perms(0664)
                                               : std::filesystem::perms(0644));
    if (journal)
        (void)Dictionary(path).update([](std::string&) { return true; });
    else
        std::filesystem::remove(journalPath);
    Dictionary dictionary(path);
    SystemCalls calls;
    calls.openat = [real = calls.openat](int folder, const char* name, int flags, mode_t mode) {
        if (flags & O_CREAT) {
            errno = EACCES;
            return -1;
        }
        return real(folder, name, flags, mode);
    };
    dictionary.setSystemCalls(calls);
    addOrDelete(state, dictionary);
    if (journal != std::filesystem::exists(journalPath))
        state.SkipWithError("the journal is not as the run wants it");
}

// Twenty thousand words at once on a list of 300,000: added (the list put back outside the
// timing), and deleted again after an untimed add. The delete is one pass like the add.
WordBatch manyWords()
{
    WordBatch words;
    for (std::int64_t n = 0; n < 20000; ++n)
        words.push("ZZ" + wordNumber(n));
    return words;
}

void BM_AddMany(benchmark::State& state)
{
    const auto& path = lists.of(state.range(0));
    const std::string before = readWhole(path);
    const Dictionary dictionary(path);
    NullDisplay display;
    const WordBatch words = manyWords();
    for (auto _ : state) {
        if (addWords(dictionary, display, words) != CommandOutcome::Changed)
            state.SkipWithError("the add failed");
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        state.ResumeTiming();
    }
}

void BM_DeleteMany(benchmark::State& state)
{
    const auto& path = lists.of(state.range(0));
    const std::string before = readWhole(path);
    const Dictionary dictionary(path);
    NullDisplay display;
    const WordBatch words = manyWords();
    for (auto _ : state) {
        state.PauseTiming();
        addWords(dictionary, display, words);
        state.ResumeTiming();
        if (deleteWords(dictionary, display, words) != CommandOutcome::Changed)
            state.SkipWithError("the delete failed");
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        state.ResumeTiming();
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BaselineRead)->Apply(sizes);
BENCHMARK(BM_Walk)->Apply(sizes);
BENCHMARK(BM_SlotCountRefresh)->Apply(sizes);
BENCHMARK(BM_NewGame)->Apply(sizes);
BENCHMARK(BM_BaselineRewrite)->Apply(sizes);
BENCHMARK(BM_Add)->Apply(sizes);
BENCHMARK(BM_Delete)->Apply(sizes);
BENCHMARK(BM_AddOrDelete)->Apply(sizes);
BENCHMARK(BM_AddOrDeleteInPlace)
    ->ArgsProduct({{400, 1000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddMany)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteMany)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
