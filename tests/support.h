// Shared test helpers: a temporary folder per test, dictionary files written byte for byte,
// a scripted random source and a display that records what the player would see and hear.
#pragma once

#include "display/display_operations.h"
#include "game/random_source.h"

#include <array>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace zorva::testing {

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    /// A folder under root (a memory file system, for tests that write much).
    explicit TempDir(const std::filesystem::path& root)
    {
        std::string pattern = (root / "zorva-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// Where tests that write many megabytes put their files: memory, where there is some.
inline std::filesystem::path bigFilesRoot()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

/// The files in a folder, by name.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Another writer's lock on a list, as a writer takes it (the list open for writing), held
/// until destruction.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& list)
        : m_fd(::open(list.c_str(), O_RDWR | O_CLOEXEC))
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + list.string());
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { ::close(m_fd); }

private:
    int m_fd;
};

/// A list without the blank lines that a rewrite in place leaves where lines are on their way:
/// every LF that does not end a CR LF goes, as the lists of these tests end their lines with CR LF.
inline std::string withoutGaps(std::string_view text)
{
    std::string kept;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r'))
            kept += text[i];
    }
    return kept;
}

/// Lines joined with CR LF after each, as the program writes them.
inline std::string crlf(std::initializer_list<std::string_view> lines)
{
    std::string bytes;
    for (const auto line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

/// Gives the values it was handed, in order, each taken modulo the bound asked for.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::initializer_list<std::uint64_t> values) : m_values(values) {}
    std::uint64_t below(std::uint64_t bound) override
    {
        bounds.push_back(bound);
        if (m_values.empty())
            return 0;
        const auto value = m_values.front();
        m_values.pop_front();
        return value % bound;
    }
    std::vector<std::uint64_t> bounds;

private:
    std::deque<std::uint64_t> m_values;
};

class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : m_engine(seed) {}
    std::uint64_t below(std::uint64_t bound) override
    {
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(m_engine);
    }

private:
    std::mt19937_64 m_engine;
};

struct Message {
    std::string title;
    std::string text;
    MessageIcon icon;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << "[" << m.title << "|" << m.text << "|"
               << (m.icon == MessageIcon::Critical ? "critical" : "information") << "]";
}

/// A display without a window: it keeps every element's state and records beeps, message boxes
/// and the state of the mask at the time of each box.
class FakeDisplay : public DisplayOperations {
public:
    FakeDisplay()
    {
        available.fill(true);
        strokes.fill(kErased);
    }

    std::string wordCaption() const override { return word; }
    void setWordCaption(std::string caption) override { word = std::move(caption); }
    std::string letterCaption(int k) const override { return std::string(1, char('A' + k)); }
    void setLetterAvailable(int k, bool on) override { available.at(std::size_t(k)) = on; }
    bool isLetterAvailable(int k) const override { return available.at(std::size_t(k)); }
    void setMaskCaption(std::string caption) override { mask = std::move(caption); }
    void setStrokeColour(int k, Colour c) override { strokes.at(std::size_t(k)) = c; }
    void setHeadColour(Colour c) override { head = c; }
    void setNewGameEnabled(bool on) override { newGameEnabled = on; }
    void beep() override { ++beeps; }
    void showMessage(std::string_view title, std::string_view text, MessageIcon icon) override
    {
        messages.push_back({std::string(title), std::string(text), icon});
        masksAtMessages.push_back(mask);
    }
    std::string askWord(std::string_view caption) override
    {
        captions.emplace_back(caption);
        return answer;
    }

    std::string word;
    std::string mask;
    std::array<bool, kLetterCount> available{};
    std::array<Colour, kStrokeCount> strokes{};
    Colour head = kErased;
    bool newGameEnabled = true;
    int beeps = 0;
    std::vector<Message> messages;
    std::vector<std::string> masksAtMessages;
    std::string answer;                // what the word-entry dialog gives back
    std::vector<std::string> captions; // captions the dialog was shown under
};

} // namespace zorva::testing
