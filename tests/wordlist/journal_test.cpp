// The write in place behind its journal: the choice of way, the journal's bytes, who puts a whole
// journal back and who reads the list as it says, a journal that is another list's, a write that
// fails midway, and an ending signal that comes to another thread during a write.
#include "support.h"
#include "wordlist/dictionary.h"
#include "wordlist/ending_signals.h"
#include "wordlist/journal.h"
#include "wordlist/write_choice.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kOld = " 10,CHAT,,,,,,,,,,\r\n 20,CHIEN,,,,,,,,,,\r\n";
const std::string kNew = " 10,CHAT,LOUP,,,,,,,,,\r\n 20,CHIEN,,,,,,,,,,\r\n";
const std::string kJournal = ".dico.txt.zorva-journal";

struct ChoiceRow {
    const char* name;
    WriterView view;
    WriteWay way;
};

TEST(Choice, ARenameOnlyWhereTheNewFileCanBeAllTheListWas)
{
    const std::vector<ChoiceRow> rows{
        {"owner", {true, true, 1, AclKind::None}, WriteWay::Rename},
        {"owner_posix_acl", {true, true, 1, AclKind::Posix}, WriteWay::Rename},
        {"not_the_owner", {false, true, 1, AclKind::None}, WriteWay::InPlace},
        {"no_temporary_kept", {true, false, 1, AclKind::None}, WriteWay::InPlace},
        {"hard_linked", {true, true, 2, AclKind::None}, WriteWay::InPlace},
        {"foreign_acl", {true, true, 1, AclKind::Foreign}, WriteWay::InPlace},
        {"nothing_kept", {false, false, 3, AclKind::Foreign}, WriteWay::InPlace},
    };
    for (const auto& row : rows)
        EXPECT_EQ(chooseWay(row.view), row.way) << row.name;
}

// The ACL as the table's extended attributes tell it.
TEST(Choice, AnAclOfAnotherKindIsForeign)
{
    struct Row {
        const char* name;
        int posix;               // 0: present, else its errno
        bool nfs4;               // system.nfs4_acl present
        ssize_t otherAttributes; // what flistxattr gives
        AclKind kind;
    };
    const std::vector<Row> rows{
        {"posix", 0, false, 0, AclKind::Posix},
        {"none", ENODATA, false, 0, AclKind::None},
        {"nfs4", ENODATA, true, 0, AclKind::Foreign},
        {"no_xattrs_at_all", ENOTSUP, false, -1, AclKind::None},
        {"unsupported_but_another_attribute", ENOTSUP, false, 20, AclKind::Foreign},
        {"unreadable", EACCES, false, 0, AclKind::Foreign},
    };
    for (const auto& row : rows) {
        SystemCalls calls;
        calls.fgetxattr = [&row](int, const char* name, void*, std::size_t) -> ssize_t {
            const bool posix = std::strcmp(name, "system.posix_acl_access") == 0;
            if (posix && row.posix == 0)
                return 28;
            if (!posix && row.nfs4)
                return 80;
            errno = posix ? row.posix : ENODATA;
            return -1;
        };
        calls.flistxattr = [&row](int, char*, std::size_t) -> ssize_t {
            if (row.otherAttributes < 0)
                errno = ENOTSUP;
            return row.otherAttributes;
        };
        EXPECT_EQ(aclKindOf(3, calls), row.kind) << row.name;
    }
    EXPECT_TRUE(othersMayWrite(0100664, AclKind::None));
    EXPECT_TRUE(othersMayWrite(0100646, AclKind::None));
    EXPECT_TRUE(othersMayWrite(0100644, AclKind::Foreign));
    EXPECT_FALSE(othersMayWrite(0100644, AclKind::Posix));
}

// The owner's write of a list with two names, or with an ACL it cannot copy, keeps the file: the
// other name sees the new words, and the ACL stays on it.
TEST(Choice, AHardLinkedListOrAForeignAclIsWrittenInPlace)
{
    for (const bool linked : {true, false}) {
        TempDir dir;
        const auto list = dir / "dico.txt";
        writeFile(list, kOld);
        if (linked) {
            ASSERT_EQ(::link(list.c_str(), (dir / "autre.txt").c_str()), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(list.c_str(), &before), 0);
        Dictionary dictionary(list);
        SystemCalls calls;
        if (!linked) {
            calls.fgetxattr = [real = calls.fgetxattr](int fd, const char* name, void* value,
                                                       std::size_t size) -> ssize_t {
                if (std::strcmp(name, "system.nfs4_acl") == 0)
                    return 80;
                return real(fd, name, value, size);
            };
        }
        dictionary.setSystemCalls(calls);
        ASSERT_EQ(dictionary.update([](std::string& bytes) {
            bytes = kNew;
            return true;
        }),
                  UpdateResult::Written);
        struct stat after {};
        ASSERT_EQ(::stat(list.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << linked;
        EXPECT_EQ(readFile(list), kNew);
        if (linked) {
            EXPECT_EQ(readFile(dir / "autre.txt"), kNew);
        }
    }
}

TEST(JournalBytes, AWholeJournalReadsBackAndAnyCutOrChangedOneIsNone)
{
    const JournalEntry entry = journalEntryOf(1234, kOld, kNew);
    EXPECT_EQ(entry.from, kOld.find(",,,,,,,,,\r\n 20"));
    EXPECT_EQ(entry.oldEnd, kOld.substr(entry.from));
    const std::string bytes = journalBytes(entry);
    const auto read = parseJournal(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->inode, 1234u);
    EXPECT_EQ(read->from, entry.from);
    EXPECT_EQ(read->startHash, entry.startHash);
    EXPECT_EQ(read->oldEnd, entry.oldEnd);
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(parseJournal(bytes.substr(0, size))) << "cut at " << size;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] ^= 0x20;
        EXPECT_FALSE(parseJournal(changed)) << "byte " << at;
    }
    // A page lost to a power cut reads back as zeros.
    std::string zeroed = bytes;
    std::fill(zeroed.begin() + 20, zeroed.begin() + 40, '\0');
    EXPECT_FALSE(parseJournal(zeroed));
}

// A shared list (0664) of the test's user, and its journal made by the owner's first write.
class SharedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(list(), kOld);
        ASSERT_EQ(::chmod(list().c_str(), 0664), 0);
        Dictionary owner(list());
        ASSERT_EQ(owner.update([](std::string&) { return true; }), UpdateResult::Written);
        ASSERT_EQ(owner.update([](std::string& bytes) {
            bytes += "";
            return true;
        }),
                  UpdateResult::Written);
        ASSERT_EQ(filesIn(m_dir.path()), (std::vector<std::string>{kJournal, "dico.txt"}));
    }
    std::filesystem::path list() const { return m_dir / "dico.txt"; }
    std::filesystem::path journal() const { return m_dir / kJournal; }

    // The journal a writer killed while it wrote kNew over kOld leaves, and the list as the kill
    // left it (cut after the first changed byte).
    void killedMidway()
    {
        struct stat info {};
        ASSERT_EQ(::stat(list().c_str(), &info), 0);
        const JournalEntry entry = journalEntryOf(info.st_ino, kOld, kNew);
        writeFile(journal(), journalBytes(entry));
        std::string torn = kNew.substr(0, entry.from + 3);
        writeFile(list(), torn);
    }

    // A pupil's calls: the folder takes no file of theirs.
    static SystemCalls pupil()
    {
        SystemCalls calls;
        calls.openat = [real = calls.openat](int dir, const char* name, int flags, mode_t mode) {
            if (flags & O_CREAT) {
                errno = EACCES;
                return -1;
            }
            return real(dir, name, flags, mode);
        };
        return calls;
    }

    TempDir m_dir;
};

TEST_F(SharedList, TheOwnersWriteMakesTheJournalWithTheListsAccessAndLeavesItEmpty)
{
    struct stat listed {};
    struct stat journaled {};
    ASSERT_EQ(::stat(list().c_str(), &listed), 0);
    ASSERT_EQ(::stat(journal().c_str(), &journaled), 0);
    EXPECT_EQ(journaled.st_mode, listed.st_mode);
    EXPECT_EQ(journaled.st_uid, listed.st_uid);
    EXPECT_EQ(journaled.st_gid, listed.st_gid);
    EXPECT_EQ(journaled.st_size, 0);
    EXPECT_EQ(Dictionary(list()).protection(), Dictionary::Protection::Journal);
}

TEST_F(SharedList, APupilsWriteGoesThroughTheJournalAndEmptiesIt)
{
    Dictionary dictionary(list());
    SystemCalls calls = pupil();
    std::vector<std::string> journalSeen;
    calls.pwrite = [&, real = calls.pwrite](int fd, const void* bytes, std::size_t size,
                                            off_t offset) {
        journalSeen.push_back(readFile(journal()));
        return real(fd, bytes, size, offset);
    };
    dictionary.setSystemCalls(calls);
    ASSERT_EQ(dictionary.update([](std::string& bytes) {
        bytes = kNew;
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(readFile(list()), kNew);
    EXPECT_EQ(readFile(journal()), "");
    // The journal's own write, then the list's, with the journal whole by then.
    ASSERT_EQ(journalSeen.size(), 2u);
    EXPECT_EQ(journalSeen[0], "");
    const auto entry = parseJournal(journalSeen[1]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->oldEnd, kOld.substr(entry->from));
}

// A writer killed midway: a reader who may not write reads the old list and leaves the journal;
// the next writer puts the old list back before its change.
TEST_F(SharedList, AWholeJournalIsReadAsItSaysThenPutBack)
{
    killedMidway();
    Dictionary reader(list());
    SystemCalls readOnly;
    readOnly.openat = [real = readOnly.openat](int dir, const char* name, int flags, mode_t mode) {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return real(dir, name, flags, mode);
    };
    reader.setSystemCalls(readOnly);
    EXPECT_EQ(reader.protection(), Dictionary::Protection::Interrupted);
    EXPECT_EQ(reader.readBytes(), kOld);
    EXPECT_EQ(reader.slotCount(), 20);
    EXPECT_NE(readFile(journal()), "");

    Dictionary writer(list());
    writer.setSystemCalls(pupil());
    std::string seen;
    ASSERT_EQ(writer.update([&](std::string& bytes) {
        seen = bytes;
        bytes = kNew;
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(seen, kOld);
    EXPECT_EQ(readFile(list()), kNew);
    EXPECT_EQ(readFile(journal()), "");
}

// A reader who may write puts it back at once.
TEST_F(SharedList, AReaderWhoMayWritePutsTheOldListBack)
{
    killedMidway();
    EXPECT_EQ(Dictionary(list()).readBytes(), kOld);
    EXPECT_EQ(readFile(list()), kOld);
    EXPECT_EQ(readFile(journal()), "");
}

// The teacher removed the list after a writer died, and made a new one, which the system may give
// the same inode: the old journal is not the new list's.
TEST_F(SharedList, AStaleJournalOfARemovedListIsNotApplied)
{
    killedMidway();
    struct stat old {};
    ASSERT_EQ(::stat(list().c_str(), &old), 0);
    ASSERT_EQ(::unlink(list().c_str()), 0);
    const std::string fresh = " 10,ZEBRE,,,,,,,,,,\r\n";
    writeFile(list(), fresh);
    ASSERT_EQ(::chmod(list().c_str(), 0664), 0);
    SystemCalls sameInode;
    sameInode.fstat = [real = sameInode.fstat, inode = old.st_ino](int fd, struct stat* info) {
        const int result = real(fd, info);
        if (result == 0 && S_ISREG(info->st_mode) && info->st_size != 0)
            info->st_ino = inode;
        return result;
    };
    Dictionary dictionary(list());
    dictionary.setSystemCalls(sameInode);
    EXPECT_EQ(dictionary.protection(), Dictionary::Protection::Journal);
    EXPECT_EQ(dictionary.readBytes(), fresh);
    ASSERT_EQ(dictionary.update([](std::string& bytes) {
        bytes += " 20,GNOU,,,,,,,,,,\r\n";
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(readFile(list()), fresh + " 20,GNOU,,,,,,,,,,\r\n");
}

// A disk that fills up (or a quota, or an I/O error) in the middle of the list's write: the old
// bytes go back before the failure is told, with its cause, and the journal is emptied.
TEST_F(SharedList, AWriteThatFailsMidwayPutsTheOldListBack)
{
    for (const int error : {ENOSPC, EDQUOT, EIO}) {
        writeFile(list(), kOld);
        Dictionary dictionary(list());
        SystemCalls calls = pupil();
        struct stat listed {};
        ASSERT_EQ(::stat(list().c_str(), &listed), 0);
        int listWrites = 0;
        calls.pwrite = [&, real = calls.pwrite](int fd, const void* bytes, std::size_t size,
                                                off_t offset) -> ssize_t {
            struct stat written {};
            if (::fstat(fd, &written) != 0 || written.st_ino != listed.st_ino)
                return real(fd, bytes, size, offset);
            // The list's write takes three bytes, and its next piece is refused; the old bytes
            // then go back.
            switch (++listWrites) {
            case 1:
                return real(fd, bytes, std::min<std::size_t>(size, 3), offset);
            case 2:
                errno = error;
                return -1;
            default:
                return real(fd, bytes, size, offset);
            }
        };
        dictionary.setSystemCalls(calls);
        EXPECT_EQ(dictionary.update([](std::string& bytes) {
            bytes = kNew;
            return true;
        }),
                  UpdateResult::Unwritable)
            << error;
        EXPECT_EQ(dictionary.lastCause(), error == EIO ? Cause::Unknown : Cause::DiskFull) << error;
        EXPECT_EQ(readFile(list()), kOld) << error;
        EXPECT_EQ(readFile(journal()), "") << error;
    }
}

// In a program of several threads (the game's window has Qt's), a logout's SIGTERM that comes to
// another thread while the list is written in place ends the program only once the write is over.
TEST_F(SharedList, ASignalToAnotherThreadDuringAWriteEndsTheProgramAfterIt)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        holdEndingSignalsDuringWrites();
        // Another thread, which takes the signal: this one holds it.
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTERM);
        std::thread other([] {
            for (;;)
                ::pause();
        });
        other.detach();
        ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
        SystemCalls calls = pupil();
        int writes = 0;
        calls.pwrite = [&, real = calls.pwrite](int fd, const void* bytes, std::size_t size,
                                                off_t offset) {
            // Held at the list's write, after the journal's: the signal comes, and is taken.
            if (++writes == 2) {
                ::kill(::getpid(), SIGTERM);
                ::usleep(200'000);
            }
            return real(fd, bytes, size, offset);
        };
        Dictionary dictionary(list());
        dictionary.setSystemCalls(calls);
        dictionary.update([](std::string& bytes) {
            bytes = kNew;
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(readFile(list()), kNew);
    EXPECT_EQ(readFile(journal()), "");
}

} // namespace
} // namespace zorva
