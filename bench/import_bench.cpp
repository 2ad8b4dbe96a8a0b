// Importing a plain list of words into a word list: one read and one locked rewrite, beside the
// least any rewrite of the resulting file costs (read, write, fsync, rename) in the same run.
#include "cli/command_line.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace zorva;

std::string wordNumber(std::int64_t n, char tag)
{
    std::string word(1, tag);
    do {
        word += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n > 0);
    return word;
}

// A folder removed when the benchmark ends.
class Folder {
public:
    Folder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorva-import-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A full list of `words` words, and a plain file of `words` other words in lower case.
std::string fullList(std::int64_t words)
{
    std::string text;
    for (std::int64_t line = 0; line * 10 < words; ++line) {
        text += ' ' + std::to_string(10 * (line + 1)) + ',';
        for (int k = 0; k < 10; ++k)
            text += wordNumber(line * 10 + k, 'L') + ',';
        text += "\r\n";
    }
    return text;
}

std::string plainWords(std::int64_t words)
{
    std::string text;
    for (std::int64_t i = 0; i < words; ++i) {
        std::string word = wordNumber(i, 'I');
        for (char& c : word)
            c = static_cast<char>(c - 'A' + 'a');
        text += word + '\n';
    }
    return text;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void BM_Import(benchmark::State& state)
{
    const Folder folder;
    const std::string list = fullList(state.range(0));
    writeBytes(folder / "mots.txt", plainWords(state.range(0)));
    cli::Options options;
    options.action = cli::Action::Import;
    options.importFile = (folder / "mots.txt").string();
    const Dictionary dictionary(folder / "dico.txt");
    for (auto _ : state) {
        state.PauseTiming();
        writeBytes(folder / "dico.txt", list);
        state.ResumeTiming();
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        if (cli::runAction(options, dictionary, in, out, err) != cli::kSuccess)
            state.SkipWithError("import failed");
    }
}

// What rewriting the imported list costs at the least: read it, write a copy, fsync, rename.
void BM_BaselineRewrite(benchmark::State& state)
{
    const Folder folder;
    // The imported list is as long as the list and the plain words together.
    writeBytes(folder / "dico.txt", fullList(2 * state.range(0)));
    for (auto _ : state) {
        std::ifstream in(folder / "dico.txt", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        const auto temporary = folder / ".dico.txt.tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
        ::fsync(fd);
        ::close(fd);
        std::filesystem::rename(temporary, folder / "dico.txt");
    }
}

} // namespace

BENCHMARK(BM_Import)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineRewrite)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
