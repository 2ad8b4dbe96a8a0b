// The rewrite in place. Between any two writes, and within a write that stays in one page, the
// file holds a whole list: the lines in order, at most one run of blank lines (line ends) among
// them where lines are on their way, which every reader skips.
#include "wordlist/in_place.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>

namespace zorva {
namespace {

// What fills the room that lines are on their way to or from: blank lines.
constexpr char kGap = '\n';

// While it lives, Ctrl-C, kill and a logout (SIGINT, SIGTERM, SIGHUP) wait: the rewrite ends
// first, and the program then ends by the signal, leaving the new list whole.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kEndingSignals)
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }

private:
    sigset_t m_before{};
};

// The start of the line that ends at end (just after its LF, or at the end of the text), no
// earlier than floor.
std::size_t lineStart(std::string_view text, std::size_t end, std::size_t floor)
{
    const std::size_t lf = text.substr(0, end - 1).rfind('\n');
    return lf == std::string_view::npos || lf < floor ? floor : lf + 1;
}

// The end of the line that starts at start: just after its LF, or the end of the text.
std::size_t lineEnd(std::string_view text, std::size_t start)
{
    const std::size_t lf = text.find('\n', start);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

} // namespace

WriteResult rewriteInPlace(int fd, std::string_view old, std::string_view content,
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
    const std::size_t to = lineEnd(old, old.size() - sameEnd);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const SignalsHeld held;
    const auto pageOf = [page](std::size_t offset) { return offset / page * page; };
    std::string piece;

    if (content.size() > old.size()) {
        const std::size_t growth = content.size() - old.size();
        // Room first, synced, as NFS tells a full disk only then.
        if (!writeAt(fd, std::string(growth, kGap), old.size(), calls) || calls.fsync(fd) != 0) {
            const int error = errno;
            (void)calls.ftruncate(fd, static_cast<off_t>(old.size()));
            errno = error;
            return WriteResult::Failed;
        }
        // The lines after the change move down, from the last: each piece, its room before it.
        for (std::size_t end = old.size(); end > to;) {
            std::size_t start = lineStart(old, end, to);
            while (start > to && lineStart(old, start, to) >= pageOf(end + growth - 1))
                start = lineStart(old, start, to);
            piece.assign(growth, kGap);
            piece.append(old.substr(start, end - start));
            if (!writeAt(fd, piece, start, calls))
                return WriteResult::Failed;
            end = start;
        }
        if (!writeAt(fd, content.substr(from, to + growth - from), from, calls))
            return WriteResult::Failed;
    } else {
        const std::size_t loss = old.size() - content.size();
        piece.assign(content.substr(from, to - loss - from));
        piece.append(loss, kGap);
        if (!writeAt(fd, piece, from, calls))
            return WriteResult::Failed;
        // The lines after the change move up, from the first: each piece, its room after it.
        for (std::size_t start = to; loss > 0 && start < old.size();) {
            std::size_t end = lineEnd(old, start);
            while (end < old.size() && lineEnd(old, end) <= pageOf(start - loss) + page)
                end = lineEnd(old, end);
            piece.assign(old.substr(start, end - start));
            piece.append(loss, kGap);
            if (!writeAt(fd, piece, start - loss, calls))
                return WriteResult::Failed;
            start = end;
        }
        // The words are saved by now: were the cut refused, blank lines would be all it leaves.
        if (loss > 0)
            (void)calls.ftruncate(fd, static_cast<off_t>(content.size()));
    }
    return calls.fsync(fd) == 0 ? WriteResult::Written : WriteResult::Failed;
}

} // namespace zorva
