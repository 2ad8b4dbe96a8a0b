// Choosing the word list: beside the program, the player's own, or a new one of the player's
// made from the list the package ships (which is never written).
#include "wordlist/list_location.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva {
namespace {

constexpr std::string_view kListName = "dico.txt";

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return m_fd; }
    bool close()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

// True when a directory entry stands at path, whatever it is (a dangling link included). An
// entry that cannot be looked at counts as there: its errors are then the list's errors.
bool entryExists(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

// The folder of the real program, links followed. A program whose file was replaced while it
// runs (a package upgrade) cannot be resolved, but the kernel's link still names it, with
// " (deleted)" after its name: its folder is still the program's.
std::filesystem::path realProgramFolder(const std::filesystem::path& executable)
{
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(executable, ec);
    if (!ec)
        return real.parent_path();
    const std::filesystem::path target = std::filesystem::read_symlink(executable, ec);
    if (!ec && target.is_absolute()) {
        const std::filesystem::path folder = std::filesystem::canonical(target.parent_path(), ec);
        return ec ? target.parent_path() : folder;
    }
    return std::filesystem::absolute(executable, ec).parent_path();
}

// Makes the folder and those above it that are missing, private to the player as the XDG base
// directories ask.
bool makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path path;
    for (const auto& part : folder) {
        path /= part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The bytes of a regular file, read without blocking on anything else and never beyond the size
// it had when opened.
std::optional<std::string> readRegularFile(const std::filesystem::path& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // shrunk meanwhile
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a file of a new name ".dico.txt.XXXXXX" in the folder, as mkostemp would, but with the
// mode 0644 less the umask that a list gets (mkostemp gives 0600). Returns the descriptor and
// fills path; -1 on failure.
int createTemporary(const std::filesystem::path& folder, std::string_view listName,
                    std::filesystem::path& path)
{
    static constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + std::string(listName) + ".";
        for (int i = 0; i < 6; ++i)
            name += letters[pick(entropy)];
        path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void syncFolder(const std::filesystem::path& folder)
{
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

ListEnvironment ListEnvironment::current()
{
    ListEnvironment env;
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        env.home = home;
    } else {
        std::array<char, 4096> buffer{};
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            env.home = found->pw_dir;
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"))
        env.xdgDataHome = data;
    return env;
}

std::filesystem::path shippedListBeside(const std::filesystem::path& programFolder)
{
    return programFolder.parent_path().parent_path() / "share" / "zorva" / kListName;
}

std::optional<std::filesystem::path> playerListPath(const ListEnvironment& env)
{
    std::filesystem::path dataHome;
    if (env.xdgDataHome && std::filesystem::path(*env.xdgDataHome).is_absolute())
        dataHome = *env.xdgDataHome;
    else if (env.home && std::filesystem::path(*env.home).is_absolute())
        dataHome = std::filesystem::path(*env.home) / ".local" / "share";
    else
        return std::nullopt;
    return dataHome / "zorva" / kListName;
}

bool createPlayerList(const std::filesystem::path& shipped, const std::filesystem::path& player)
{
    const std::filesystem::path folder = player.parent_path();
    if (!makeFolders(folder))
        return false;
    const std::optional<std::string> bytes = readRegularFile(shipped);
    if (!bytes)
        return false;

    std::filesystem::path temporary;
    Fd fd(createTemporary(folder, player.filename().native(), temporary));
    if (fd.get() < 0)
        return false;
    bool placed = false;
    bool moved = false;
    if (writeAll(fd.get(), *bytes) && ::fsync(fd.get()) == 0 && fd.close()) {
        // link(2), unlike rename(2), never replaces a list that another copy of the game made
        // between our look and now; where the file system has no hard links, a rename that
        // refuses to replace does the same.
        if (::link(temporary.c_str(), player.c_str()) == 0 || errno == EEXIST) {
            placed = true;
        } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            moved = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, player.c_str(),
                                RENAME_NOREPLACE) == 0;
            placed = moved || errno == EEXIST;
        }
    }
    if (!moved)
        ::unlink(temporary.c_str());
    if (placed)
        syncFolder(folder);
    return placed;
}

ListLocation locateList(const std::filesystem::path& executable, const ListEnvironment& env)
{
    const std::filesystem::path programFolder = realProgramFolder(executable);
    const std::filesystem::path beside = programFolder / kListName;
    if (entryExists(beside))
        return {beside, beside};

    if (const auto player = playerListPath(env)) {
        if (entryExists(*player))
            return {*player, *player};
        const std::filesystem::path shipped = shippedListBeside(programFolder);
        struct stat info {};
        if (::stat(shipped.c_str(), &info) == 0) {
            if (createPlayerList(shipped, *player))
                return {*player, *player};
            return {shipped, *player};
        }
    }
    return {beside, beside};
}

} // namespace zorva
