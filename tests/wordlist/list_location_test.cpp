// Which list the game uses: beside the program, the player's own, or the player's own made from
// the shipped list; on fake installs in a temporary folder, with a copy of a real program.
#include "game/new_game.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"
#include "wordlist/list_location.h"

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorva {
namespace {

using testing::FakeDisplay;
using testing::Message;
using testing::readFile;
using testing::ScriptedRandom;
using testing::TempDir;
using testing::writeFile;

constexpr std::string_view kShippedBytes = " 10,SHIPPED,,,,,,,,,,\r\n";
constexpr std::string_view kPlayerBytes = " 10,MIENS,,,,,,,,,,\r\n";

enum class Layout {
    Portable,  // dir/portable/zorva with nothing else around
    Lone,      // dir/games/lone/zorva: no list anywhere near
    Installed, // dir/usr/lib/zorva/zorva, started through the link dir/usr/bin/zorva
};
enum class BesideEntry { None, File, Fifo, DanglingLink };
enum class Home { Writable, ReadOnly, LocalIsAFile, NotAbsolute };
enum class Xdg { Unset, Empty, Relative, Absolute };
enum class Where { Beside, HomeList, XdgList, Shipped };

struct LocationCase {
    const char* name;
    Layout layout;
    BesideEntry beside;
    bool playerListThere;
    Home home;
    Xdg xdg;
    Where read;
    Where write;
};

std::ostream& operator<<(std::ostream& out, const LocationCase& c)
{
    return out << c.name;
}

// Copies a real program to path, executable.
void placeProgram(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file("/bin/true", path);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
}

// locateList run in a child process whose current folder is cwd, so that a path taken relative
// to it lands there. With dropRights, by a user who owns nothing here: for root, whom no mode bit
// stops, the child gives its rights up first (nobody).
ListLocation locateInChild(const std::filesystem::path& executable, const ListEnvironment& env,
                           const std::filesystem::path& cwd, bool dropRights)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (dropRights && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(3);
        const ListLocation where = locateList(executable, env);
        const std::string reply = where.read.string() + '\n' + where.write.string() + '\n';
        const bool ok =
            ::write(pipeFds[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
        ::_exit(ok ? 0 : 4);
    }
    ::close(pipeFds[1]);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child that locates the list failed");
    const auto cut = reply.find('\n');
    return {reply.substr(0, cut), reply.substr(cut + 1, reply.size() - cut - 2)};
}

class ListLocationTable : public ::testing::TestWithParam<LocationCase> {
protected:
    void SetUp() override
    {
        // Readable by the unprivileged user of the read-only rows.
        std::filesystem::permissions(m_dir.path(), std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_read |
                                                       std::filesystem::perms::others_exec);
        m_real = std::filesystem::canonical(m_dir.path());
        m_oldUmask = ::umask(022);
    }
    void TearDown() override { ::umask(m_oldUmask); }

    std::filesystem::path path(std::string_view relative) const { return m_real / relative; }

    TempDir m_dir;
    std::filesystem::path m_real;
    mode_t m_oldUmask = 0;
};

TEST_P(ListLocationTable, PicksTheListInUse)
{
    const LocationCase& c = GetParam();

    std::filesystem::path program;
    std::filesystem::path started;
    switch (c.layout) {
    case Layout::Portable:
        program = started = path("portable/zorva");
        placeProgram(program);
        break;
    case Layout::Lone:
        program = started = path("games/lone/zorva");
        placeProgram(program);
        break;
    case Layout::Installed:
        program = path("usr/lib/zorva/zorva");
        placeProgram(program);
        std::filesystem::create_directories(path("usr/share/zorva"));
        writeFile(path("usr/share/zorva/dico.txt"), kShippedBytes);
        std::filesystem::create_directories(path("usr/bin"));
        started = path("usr/bin/zorva");
        std::filesystem::create_symlink("../lib/zorva/zorva", started);
        break;
    }
    const std::filesystem::path beside = program.parent_path() / "dico.txt";
    switch (c.beside) {
    case BesideEntry::None:
        break;
    case BesideEntry::File:
        writeFile(beside, kPlayerBytes);
        break;
    case BesideEntry::Fifo:
        ASSERT_EQ(::mkfifo(beside.c_str(), 0644), 0);
        break;
    case BesideEntry::DanglingLink:
        std::filesystem::create_symlink(path("nowhere/dico.txt"), beside);
        break;
    }

    ListEnvironment env;
    std::filesystem::create_directories(path("home"));
    env.home = path("home").string();
    const std::filesystem::path homeList = path("home/.local/share/zorva/dico.txt");
    const std::filesystem::path xdgList = path("xdg/zorva/dico.txt");
    switch (c.xdg) {
    case Xdg::Unset:
        break;
    case Xdg::Empty:
        env.xdgDataHome = "";
        break;
    case Xdg::Relative:
        env.xdgDataHome = "zorva-relative-xdg";
        break;
    case Xdg::Absolute:
        env.xdgDataHome = path("xdg").string();
        break;
    }
    const std::filesystem::path playerList = c.xdg == Xdg::Absolute ? xdgList : homeList;
    if (c.playerListThere) {
        std::filesystem::create_directories(playerList.parent_path());
        writeFile(playerList, kPlayerBytes);
    }
    switch (c.home) {
    case Home::Writable:
    case Home::ReadOnly:
        break;
    case Home::LocalIsAFile:
        writeFile(path("home/.local"), "");
        break;
    case Home::NotAbsolute:
        env.home = "home";
        break;
    }

    if (c.home == Home::ReadOnly)
        std::filesystem::permissions(path("home"), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    std::filesystem::create_directories(path("cwd"));
    const ListLocation where = locateInChild(started, env, path("cwd"), c.home == Home::ReadOnly);
    // Writable again, so that the temporary folder can go whoever runs the test.
    std::filesystem::permissions(path("home"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);

    const auto expected = [&](Where w) {
        switch (w) {
        case Where::Beside:
            return beside;
        case Where::HomeList:
            return homeList;
        case Where::XdgList:
            return xdgList;
        case Where::Shipped:
            break;
        }
        return path("usr/share/zorva/dico.txt");
    };
    EXPECT_EQ(where.read, expected(c.read));
    EXPECT_EQ(where.write, expected(c.write));

    // The player's list, when in use, holds the player's words or a copy of the shipped list;
    // when it could not be made, nothing stands in its place.
    if (c.read == Where::HomeList || c.read == Where::XdgList) {
        EXPECT_EQ(readFile(where.read), c.playerListThere ? kPlayerBytes : kShippedBytes);
    }
    if (c.read == Where::Shipped) {
        EXPECT_FALSE(std::filesystem::exists(where.write));
    }
    // Only the read rows that found nothing of the player's may have made the player's list.
    if (c.read == Where::Beside && !c.playerListThere) {
        EXPECT_FALSE(std::filesystem::exists(homeList));
        EXPECT_FALSE(std::filesystem::exists(xdgList));
    }
    if (c.layout == Layout::Installed) {
        EXPECT_EQ(readFile(path("usr/share/zorva/dico.txt")), kShippedBytes);
    }
    EXPECT_TRUE(std::filesystem::is_empty(path("cwd")));
}

using enum Layout;
using enum BesideEntry;
using enum Home;
using enum Xdg;
using enum Where;

INSTANTIATE_TEST_SUITE_P(
    Locations, ListLocationTable,
    ::testing::Values(
        // A dico.txt beside the program is the portable game's list, whatever it is.
        LocationCase{"BesideTheProgram", Portable, File, true, Writable, Unset, Beside, Beside},
        LocationCase{"AFifoBesideIsTheList", Portable, Fifo, true, Writable, Unset, Beside, Beside},
        LocationCase{"ADanglingLinkBesideIsTheList", Portable, DanglingLink, true, Writable, Unset,
                     Beside, Beside},
        LocationCase{"InstalledWithAListBesideUsesIt", Installed, File, true, Writable, Unset,
                     Beside, Beside},
        // A program alone: the player's list when there is one, else the read error of beside.
        LocationCase{"LoneWithoutPlayersList", Lone, None, false, Writable, Unset, Beside, Beside},
        LocationCase{"LoneWithPlayersList", Lone, None, true, Writable, Unset, HomeList, HomeList},
        // Installed: the player's list, made from the shipped one the first time.
        LocationCase{"InstalledWithPlayersList", Installed, None, true, Writable, Unset, HomeList,
                     HomeList},
        LocationCase{"InstalledWithoutPlayersList", Installed, None, false, Writable, Unset,
                     HomeList, HomeList},
        LocationCase{"ReadOnlyHomeReadsTheShippedList", Installed, None, false, ReadOnly, Unset,
                     Shipped, HomeList},
        LocationCase{"HomeWhereNoFolderCanBeMade", Installed, None, false, LocalIsAFile, Unset,
                     Shipped, HomeList},
        LocationCase{"ReadOnlyHomeWithPlayersList", Installed, None, true, ReadOnly, Unset,
                     HomeList, HomeList},
        // XDG_DATA_HOME: used when absolute; unset, empty or relative means ~/.local/share.
        LocationCase{"XdgDataHomeSet", Installed, None, false, Writable, Absolute, XdgList,
                     XdgList},
        LocationCase{"XdgDataHomeSetWithPlayersList", Lone, None, true, Writable, Absolute, XdgList,
                     XdgList},
        LocationCase{"XdgDataHomeEmpty", Installed, None, false, Writable, Empty, HomeList,
                     HomeList},
        LocationCase{"XdgDataHomeRelative", Installed, None, false, Writable, Relative, HomeList,
                     HomeList},
        // No absolute home at all: no list of one's own, so the read error of beside.
        LocationCase{"NoAbsoluteHome", Installed, None, false, NotAbsolute, Relative, Beside,
                     Beside}),
    [](const ::testing::TestParamInfo<LocationCase>& row) { return std::string(row.param.name); });

TEST(PlayerList, IsCreatedWithTheListsModeLessTheUmask)
{
    TempDir dir;
    writeFile(dir / "shipped.txt", kShippedBytes);
    for (const auto& [mask, mode] :
         {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {002, 0644}, {0, 0644}}) {
        const auto player = dir / ("home" + std::to_string(mask)) / "zorva" / "dico.txt";
        const mode_t old = ::umask(mask);
        const bool created = createPlayerList(dir / "shipped.txt", player);
        ::umask(old);
        ASSERT_TRUE(created);
        struct stat info {};
        ASSERT_EQ(::stat(player.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << "umask " << mask;
        EXPECT_EQ(readFile(player), kShippedBytes);
        EXPECT_EQ(testing::filesIn(player.parent_path()), std::vector<std::string>{"dico.txt"});
        // The folders made for it are the player's alone, whatever the umask, as XDG asks.
        for (const auto& folder : {player.parent_path(), player.parent_path().parent_path()}) {
            ASSERT_EQ(::stat(folder.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u) << folder << " umask " << mask;
        }
    }
}

TEST(PlayerList, MadeMeanwhileByAnotherCopyIsKept)
{
    TempDir dir;
    writeFile(dir / "shipped.txt", kShippedBytes);
    std::filesystem::create_directories(dir / "data" / "zorva");
    const auto player = dir / "data" / "zorva" / "dico.txt";
    writeFile(player, kPlayerBytes);
    EXPECT_TRUE(createPlayerList(dir / "shipped.txt", player));
    EXPECT_EQ(readFile(player), kPlayerBytes);
    EXPECT_EQ(testing::filesIn(player.parent_path()), std::vector<std::string>{"dico.txt"});
}

// A file or a FIFO where the player's folder should be: the game plays on the shipped list, and
// what cannot be saved names the player's list, never the shipped one.
TEST(PlayerList, AFileOrAFifoInPlaceOfItsFolderLeavesTheShippedListToPlayOn)
{
    for (const bool fifo : {false, true}) {
        TempDir dir;
        const auto real = std::filesystem::canonical(dir.path());
        const auto program = real / "usr" / "lib" / "zorva" / "zorva";
        placeProgram(program);
        const auto shipped = real / "usr" / "share" / "zorva" / "dico.txt";
        std::filesystem::create_directories(shipped.parent_path());
        writeFile(shipped, kShippedBytes);
        std::filesystem::create_directories(real / "home" / ".local" / "share");
        const auto folder = real / "home" / ".local" / "share" / "zorva";
        if (fifo) {
            ASSERT_EQ(::mkfifo(folder.c_str(), 0644), 0);
        } else {
            writeFile(folder, "");
        }
        ListEnvironment env;
        env.home = (real / "home").string();

        const Dictionary dictionary([&] { return locateList(program, env); });
        EXPECT_EQ(dictionary.location().read, shipped);
        EXPECT_EQ(dictionary.location().write, folder / "dico.txt");
        FakeDisplay display;
        GameState game;
        ScriptedRandom random{1};
        EXPECT_EQ(newGame(game, display, dictionary, random), NewGameOutcome::Started) << fifo;
        EXPECT_EQ(game.secretWord, "SHIPPED");
        display.answer = "LOUP";
        EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Unwritable);
        display.answer = "SHIPPED";
        EXPECT_EQ(deleteWord(dictionary, display), CommandOutcome::Unwritable);
        const Message unwritable{
            "LE JEU DU ZORVA",
            "Impossible d'enregistrer le dictionnaire, car son dossier n'existe pas :\n" +
                (folder / "dico.txt").string() + "\n",
            MessageIcon::Critical};
        EXPECT_EQ(display.messages, std::vector<Message>(2, unwritable)) << fifo;
        EXPECT_EQ(readFile(shipped), kShippedBytes);
        EXPECT_EQ(std::filesystem::symlink_status(folder).type(),
                  fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::regular);
        EXPECT_EQ(testing::filesIn(shipped.parent_path()), std::vector<std::string>{"dico.txt"});
    }
}

TEST(PlayerList, IsNotMadeFromAShippedListThatIsNoFile)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "shipped.txt").c_str(), 0644), 0);
    const auto player = dir / "data" / "zorva" / "dico.txt";
    EXPECT_FALSE(createPlayerList(dir / "shipped.txt", player));
    EXPECT_TRUE(testing::filesIn(player.parent_path()).empty());
}

// A package upgrade replaces the program while a game runs: the running game still finds the
// list in its folder, not in /proc; and when its folder is gone too, never a list that the
// current folder holds.
TEST(ListLocation, ProgramReplacedWhileRunningStillFindsItsList)
{
    for (const bool folderGone : {false, true}) {
        TempDir dir;
        const auto real = std::filesystem::canonical(dir.path());
        std::filesystem::create_directories(real / "game");
        std::filesystem::create_directories(real / "elsewhere");
        std::filesystem::copy_file("/bin/sleep", real / "game" / "zorva");
        std::filesystem::permissions(real / "game" / "zorva", std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        writeFile(real / "game" / "dico.txt", kPlayerBytes);
        writeFile(real / "elsewhere" / "dico.txt", kShippedBytes);
        const std::string program = (real / "game" / "zorva").string();
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        if (folderGone)
            std::filesystem::remove_all(real / "game");
        else
            std::filesystem::remove(real / "game" / "zorva");

        ListEnvironment env;
        env.home = (real / "home").string();
        const ListLocation where =
            locateInChild("/proc/" + std::to_string(pid) + "/exe", env, real / "elsewhere", false);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_EQ(where.read, real / "game" / "dico.txt") << folderGone;
        EXPECT_EQ(where.write, real / "game" / "dico.txt") << folderGone;
    }
}

// Without a usable $HOME (unset, empty or relative: the current folder plays no part), the
// player's home comes from the password database.
TEST(ListLocation, EnvironmentFallsBackToThePasswordEntryForHome)
{
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    std::vector<std::optional<std::string>> seen;
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        if (value)
            ::setenv("HOME", value, 1);
        else
            ::unsetenv("HOME");
        seen.push_back(ListEnvironment::current().home);
    }
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
    for (const auto& found : seen) {
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(std::filesystem::path(*found).is_absolute()) << *found;
    }
}

} // namespace
} // namespace zorva
