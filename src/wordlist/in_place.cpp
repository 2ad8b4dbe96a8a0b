// The two rewrites in place: behind the journal, in one write; without one, lines moved a page at
// a time, so that between any two writes, and within a write that stays in one page, the file
// holds a whole list: the lines in order, at most one run of blank lines (line ends) among them
// where lines are on their way, which every reader skips.
#include "wordlist/in_place.h"

#include "wordlist/ending_signals.h"
#include "wordlist/list_format.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>

namespace zorva {
namespace {

// What fills the room that lines are on their way to or from: blank lines.
constexpr char kGap = '\n';

// The start of the line that ends at end, no earlier than floor.
std::size_t lineStartFloor(std::string_view text, std::size_t end, std::size_t floor)
{
    return std::max(lineStartBefore(text, end), floor);
}

} // namespace

WriteOutcome rewriteInPlace(int fd, std::uint64_t inode, std::string_view old,
                            std::string_view content, const Journal& journal,
                            const SystemCalls& calls)
{
    const WriteUnderWay underWay;
    const JournalEntry entry = journalEntryOf(inode, old, content);
    if (const int error = journal.record(entry)) {
        (void)journal.empty();
        return {WriteResult::Failed, error};
    }
    const bool written = writeAt(fd, content.substr(entry.from), entry.from, calls) &&
                         (content.size() >= old.size() ||
                          calls.ftruncate(fd, static_cast<off_t>(content.size())) == 0) &&
                         calls.fsync(fd) == 0;
    if (!written) {
        // The old list goes back now; should that fail too, the journal stays for the next one.
        const int error = errno;
        (void)journal.restore(fd, entry);
        return {WriteResult::Failed, error};
    }
    if (const int error = journal.empty())
        return {WriteResult::Failed, error}; // the next one puts the old list back
    return {WriteResult::Written};
}

WriteOutcome rewriteInPlaceUnprotected(int fd, std::string_view old, std::string_view content,
                                       const SystemCalls& calls)
{
    // The change: old[from, to) becomes content[from, to + growth), to the end of a line; the
    // whole lines after it are the same in both, shifted by growth.
    const std::size_t shorter = std::min(old.size(), content.size());
    std::size_t from = 0;
    while (from < shorter && old[from] == content[from])
        ++from;
    std::size_t sameEnd = 0;
    while (sameEnd < shorter - from &&
           old[old.size() - 1 - sameEnd] == content[content.size() - 1 - sameEnd])
        ++sameEnd;
    const std::size_t to = lineEndFrom(old, old.size() - sameEnd);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const WriteUnderWay underWay;
    const auto pageOf = [page](std::size_t offset) { return offset / page * page; };
    std::string piece;

    if (content.size() > old.size()) {
        const std::size_t growth = content.size() - old.size();
        // Room first, synced, as NFS tells a full disk only then.
        if (!writeAt(fd, std::string(growth, kGap), old.size(), calls) || calls.fsync(fd) != 0) {
            const int error = errno;
            (void)calls.ftruncate(fd, static_cast<off_t>(old.size()));
            return {WriteResult::Failed, error};
        }
        // The lines after the change move down, from the last: each piece, its room before it.
        for (std::size_t end = old.size(); end > to;) {
            std::size_t start = lineStartFloor(old, end, to);
            while (start > to && lineStartFloor(old, start, to) >= pageOf(end + growth - 1))
                start = lineStartFloor(old, start, to);
            piece.assign(growth, kGap);
            piece.append(old.substr(start, end - start));
            if (!writeAt(fd, piece, start, calls))
                return {WriteResult::Failed, errno};
            end = start;
        }
        if (!writeAt(fd, content.substr(from, to + growth - from), from, calls))
            return {WriteResult::Failed, errno};
    } else {
        const std::size_t loss = old.size() - content.size();
        piece.assign(content.substr(from, to - loss - from));
        piece.append(loss, kGap);
        if (!writeAt(fd, piece, from, calls))
            return {WriteResult::Failed, errno};
        // The lines after the change move up, from the first: each piece, its room after it.
        for (std::size_t start = to; loss > 0 && start < old.size();) {
            std::size_t end = lineEndFrom(old, start);
            while (end < old.size() && lineEndFrom(old, end) <= pageOf(start - loss) + page)
                end = lineEndFrom(old, end);
            piece.assign(old.substr(start, end - start));
            piece.append(loss, kGap);
            if (!writeAt(fd, piece, start - loss, calls))
                return {WriteResult::Failed, errno};
            start = end;
        }
        // The words are saved by now: were the cut refused, blank lines would be all it leaves.
        if (loss > 0)
            (void)calls.ftruncate(fd, static_cast<off_t>(content.size()));
    }
    if (calls.fsync(fd) != 0)
        return {WriteResult::Failed, errno};
    return {WriteResult::Written};
}

} // namespace zorva
