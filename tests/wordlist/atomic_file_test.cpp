// Writing the word list back: the bytes, and what a failure at each step leaves behind.
#include "support.h"
#include "wordlist/atomic_file.h"
#include "wordlist/dictionary.h"

#include <sys/stat.h>

namespace zorva {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(Rewrite, EndsWithOneCrLfAndLeavesNoOtherFile)
{
    TempDir dir;
    writeFile(dir / "dico.txt", "\r\n 10,A,\n");
    Dictionary dictionary(dir / "dico.txt");
    ASSERT_EQ(dictionary.rewrite(" 10,A,\r\n 20,,"), WriteResult::Written);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n 20,,\r\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"dico.txt"});
}

std::string stepName(const ::testing::TestParamInfo<WriteStep>& info)
{
    constexpr const char* kNames[] = {"create", "write", "sync", "rename"};
    return kNames[static_cast<int>(info.param)];
}

class FailingStep : public ::testing::TestWithParam<WriteStep> {};

TEST_P(FailingStep, LeavesTheOldBytesAndNoTemporary)
{
    TempDir dir;
    const std::string old = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(dir / "dico.txt", old);
    Dictionary dictionary(dir / "dico.txt");
    dictionary.setFaultHook([](WriteStep step) { return step != GetParam(); });
    EXPECT_EQ(dictionary.rewrite(" 10,CHIEN,,,,,,,,,,"), WriteResult::Failed);
    EXPECT_EQ(readFile(dir / "dico.txt"), old);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"dico.txt"});
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStep,
                         ::testing::Values(WriteStep::Create, WriteStep::Write, WriteStep::Sync,
                                           WriteStep::Rename),
                         stepName);

TEST(Rewrite, KeepsPermissionsAndReplacesTheFileALinkPointsTo)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    writeFile(dir / "real" / "dico.txt", " 10,A,\r\n");
    ::chmod((dir / "real" / "dico.txt").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real" / "dico.txt", dir / "dico.txt");

    ASSERT_EQ(replaceFileAtomically(dir / "dico.txt", " 10,B,\r\n"), WriteResult::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dico.txt"));
    EXPECT_EQ(readFile(dir / "real" / "dico.txt"), " 10,B,\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "real" / "dico.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir / "real"), std::vector<std::string>{"dico.txt"});
}

TEST(Rewrite, AStaleTemporaryFromACrashIsReusedNotKept)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    writeFile(dir / ".dico.txt.tmp", std::string(100000, 'x'));
    ASSERT_EQ(replaceFileAtomically(dir / "dico.txt", " 10,B,\r\n"), WriteResult::Written);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,B,\r\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"dico.txt"});
}

TEST(Rewrite, AReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    ::chmod((dir / "dico.txt").c_str(), 0444);
    EXPECT_EQ(replaceFileAtomically(dir / "dico.txt", " 10,B,\r\n"), WriteResult::Failed);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"dico.txt"});
}

TEST(Rewrite, ADirectoryInPlaceOfTheFileIsNotReplaced)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "dico.txt");
    EXPECT_EQ(replaceFileAtomically(dir / "dico.txt", " 10,B,\r\n"), WriteResult::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "dico.txt"));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"dico.txt"});
}

} // namespace
} // namespace zorva
