// Choosing the word list: beside the program, the player's own, or a new one of the player's
// made from the list the package ships (which is never written).
#include "wordlist/list_location.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva {
namespace {

constexpr std::string_view kListName = "dico.txt";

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
    if (!makeFolders(player.parent_path()))
        return false;
    const std::optional<std::string> bytes = Dictionary(shipped).readBytes();
    if (!bytes)
        return false;
    const UpdateResult made = Dictionary(player).create(*bytes);
    return made == UpdateResult::Written || made == UpdateResult::Unchanged;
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
