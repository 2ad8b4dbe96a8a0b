// A rewrite in place, watched write by write on a file kept in memory: after every write (the
// moment a kill could come) the file holds the old list or the new one, with at most blank lines
// among its lines; at the end, the new list exactly. Also the writes a full disk stops.
#include "support.h"
#include "wordlist/in_place.h"

#include <cerrno>
#include <functional>
#include <unistd.h>

namespace zorva {
namespace {

using testing::withoutGaps;

// A file in memory, behind the system calls of a rewrite in place.
struct MemoryFile {
    std::string bytes;
    int writes = 0;
    std::function<void(const std::string&)> afterEachWrite = [](const std::string&) {};

    SystemCalls calls()
    {
        SystemCalls c;
        c.pwrite = [this](int, const void* data, std::size_t size, off_t offset) -> ssize_t {
            const auto at = static_cast<std::size_t>(offset);
            if (bytes.size() < at + size)
                bytes.resize(at + size, '\0');
            bytes.replace(at, size, static_cast<const char*>(data), size);
            ++writes;
            afterEachWrite(bytes);
            return static_cast<ssize_t>(size);
        };
        c.ftruncate = [this](int, off_t size) {
            bytes.resize(static_cast<std::size_t>(size));
            afterEachWrite(bytes);
            return 0;
        };
        c.fsync = [](int) { return 0; };
        return c;
    }
};

// Lines of words of their own, numbered from first, each ended with CR LF.
std::string linesOf(int first, int count, std::string_view extra = {})
{
    std::string text;
    for (int line = first; line < first + count; ++line) {
        text += " " + std::to_string(10 * line);
        for (int slot = 0; slot < 9; ++slot)
            text += ",W" + std::to_string(line) + "X" + std::to_string(slot);
        text += ",";
        text += extra;
        text += ",\r\n";
    }
    return text;
}

// A change of a list, whose texts are made when its test runs (not each time the tests are listed).
struct Change {
    const char* name;
    std::function<std::string()> old;
    std::function<std::string()> now;
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class RewriteInPlace : public ::testing::TestWithParam<Change> {};

TEST_P(RewriteInPlace, EveryWriteLeavesTheOldListOrTheNewWithBlankLinesAtMost)
{
    const std::string old = GetParam().old();
    const std::string now = GetParam().now();
    MemoryFile file{old};
    int mixtures = 0;
    file.afterEachWrite = [&](const std::string& bytes) {
        const std::string whole = withoutGaps(bytes);
        if (whole != old && whole != now)
            ++mixtures;
    };
    ASSERT_EQ(rewriteInPlaceUnprotected(3, old, now, file.calls()).result, WriteResult::Written);
    EXPECT_EQ(file.bytes, now);
    EXPECT_EQ(mixtures, 0) << "after " << file.writes << " writes";
}

// Some 140 kB: many pages.
std::string big()
{
    return linesOf(1, 2000);
}

const std::string kWord = "ZORVAZORVAZORVA";

INSTANTIATE_TEST_SUITE_P(
    Changes, RewriteInPlace,
    ::testing::Values(
        Change{"word_in_the_first_line", big,
               [] { return linesOf(1, 1, kWord) + linesOf(2, 1999); }},
        Change{"word_out_of_the_first_line", [] { return linesOf(1, 1, kWord) + linesOf(2, 1999); },
               big},
        Change{"word_in_the_middle", big,
               [] { return linesOf(1, 999) + linesOf(1000, 1, "A") + linesOf(1001, 1000); }},
        Change{"word_in_the_last_line", big,
               [] { return linesOf(1, 1999) + linesOf(2000, 1, kWord); }},
        Change{"lines_added_at_the_end", big, [] { return linesOf(1, 2100); }},
        Change{
            "a_line_longer_than_a_page_moved",
            [] { return linesOf(1, 2) + linesOf(3, 1, std::string(5000, 'L')) + linesOf(4, 100); },
            [] {
                return linesOf(1, 1, kWord) + linesOf(2, 1) +
                       linesOf(3, 1, std::string(5000, 'L')) + linesOf(4, 100);
            }},
        Change{"same_size", big,
               [] {
                   const std::string old = big();
                   return linesOf(1, 999) + " 10000" + old.substr(old.find(",W1000X0"));
               }},
        Change{"no_final_line_end", [] { return big() + " 20010,A,"; },
               [] { return linesOf(1, 1, "B") + linesOf(2, 1999) + " 20010,A,"; }}),
    [](const auto& row) { return std::string(row.param.name); });

// A full disk stops the growth, which is cut off again: the list is as it was. As a disk does, the
// write that reaches its end writes what fits; the next one is refused.
TEST(InPlace, AFullDiskLeavesTheListAsItWas)
{
    const std::string list = big();
    MemoryFile file{list};
    SystemCalls calls = file.calls();
    const std::size_t room = 10;
    calls.pwrite = [&, real = calls.pwrite](int fd, const void* data, std::size_t size,
                                            off_t offset) -> ssize_t {
        const auto at = static_cast<std::size_t>(offset);
        if (at >= list.size() + room) {
            errno = ENOSPC;
            return -1;
        }
        return real(fd, data, std::min(size, list.size() + room - at), offset);
    };
    const WriteOutcome outcome =
        rewriteInPlaceUnprotected(3, list, linesOf(1, 1, kWord) + linesOf(2, 1999), calls);
    EXPECT_EQ(outcome.result, WriteResult::Failed);
    EXPECT_EQ(outcome.error, ENOSPC);
    EXPECT_EQ(file.bytes, list);
}

// A write that a signal interrupts before it wrote anything is made again, by the table the
// list's code is given.
TEST(InPlace, AnInterruptedWriteIsMadeAgain)
{
    const std::string list = big();
    MemoryFile file{list};
    SystemCalls calls = file.calls();
    bool interrupt = true;
    calls.pwrite = [&, real = calls.pwrite](int fd, const void* data, std::size_t size,
                                            off_t offset) -> ssize_t {
        interrupt = !interrupt;
        if (!interrupt) {
            errno = EINTR;
            return -1;
        }
        return real(fd, data, size, offset);
    };
    const std::string now = linesOf(1, 1, kWord) + linesOf(2, 1999);
    EXPECT_EQ(rewriteInPlaceUnprotected(3, list, now, madeAgainWhenInterrupted(calls)).result,
              WriteResult::Written);
    EXPECT_EQ(file.bytes, now);
}

} // namespace
} // namespace zorva
