// Anything but a regular file in the list's place: every operation ends at once (the harness
// bounds each case), the reading message names the path, the slot count is 0, nothing changes,
// and nothing is made, neither beside it nor beside the device a link leads to.
#include "display/messages.h"
#include "game/new_game.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::FakeDisplay;
using testing::Message;
using testing::ScriptedRandom;
using testing::TempDir;

struct NonRegular {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::filesystem::file_type type; // what stands there afterwards, untouched
    const char* why;                 // what the player is told of it
};

void PrintTo(const NonRegular& row, std::ostream* out)
{
    *out << row.name;
}

void makeSocket(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::copy_n(path.c_str(), path.string().size(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::listen(fd, 1); // kept open: a connecting reader would wait for an accept
}

// The hidden names in /dev: a temporary made beside a device would be one.
std::vector<std::string> hiddenInDev()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        if (std::string name = entry.path().filename().string(); name.starts_with("."))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class NonRegularList : public ::testing::TestWithParam<NonRegular> {};

TEST_P(NonRegularList, IsUnreadableAtOnceAndStaysAsItIs)
{
    const std::vector<std::string> devBefore = hiddenInDev();
    TempDir dir;
    const auto file = dir / "dico.txt";
    GetParam().make(file);
    Dictionary dictionary(file);
    const Message unreadable{"LE JEU DU ZORVA", messages::unreadable(file.string(), GetParam().why),
                             MessageIcon::Critical};

    EXPECT_EQ(dictionary.slotCount(), 0);
    EXPECT_FALSE(dictionary.readBytes());
    FakeDisplay display;
    GameState game;
    ScriptedRandom random{3};
    EXPECT_EQ(newGame(game, display, dictionary, random), NewGameOutcome::Unreadable);
    EXPECT_TRUE(display.newGameEnabled);
    display.answer = "LOUP";
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Unreadable);
    EXPECT_EQ(deleteWord(dictionary, display), CommandOutcome::Unreadable);
    EXPECT_EQ(display.messages, std::vector<Message>(3, unreadable));
    // Nor is anything made in its place: the command line's add on a missing list makes one.
    EXPECT_EQ(dictionary.update([](std::string&) { return true; }, std::string_view(" 10,A,")),
              UpdateResult::Unreadable);
    EXPECT_EQ(dictionary.create(" 10,A,\r\n"), UpdateResult::Unreadable);
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), GetParam().type);
    // Nothing beside it, nor beside a device it leads to, whoever runs the test.
    EXPECT_EQ(testing::filesIn(dir.path()), (std::vector<std::string>{"dico.txt"}));
    EXPECT_EQ(hiddenInDev(), devBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NonRegularList,
    ::testing::Values(
        NonRegular{"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                   std::filesystem::file_type::fifo, "ce n'est pas un fichier ordinaire"},
        NonRegular{"directory", [](const auto& p) { std::filesystem::create_directory(p); },
                   std::filesystem::file_type::directory, "c'est un dossier"},
        NonRegular{"socket", makeSocket, std::filesystem::file_type::socket,
                   "ce n'est pas un fichier ordinaire"},
        NonRegular{"dev_zero_link",
                   [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
                   std::filesystem::file_type::symlink, "ce n'est pas un fichier ordinaire"},
        NonRegular{"dev_null_link",
                   [](const auto& p) { std::filesystem::create_symlink("/dev/null", p); },
                   std::filesystem::file_type::symlink, "ce n'est pas un fichier ordinaire"},
        NonRegular{"dev_full_link",
                   [](const auto& p) { std::filesystem::create_symlink("/dev/full", p); },
                   std::filesystem::file_type::symlink, "ce n'est pas un fichier ordinaire"},
        NonRegular{"dangling_link",
                   [](const auto& p) { std::filesystem::create_symlink(p.parent_path() / "x", p); },
                   std::filesystem::file_type::symlink, "le fichier n'existe pas"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace zorva
