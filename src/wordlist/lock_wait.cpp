#include "wordlist/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

// A sleep between two tries: random up to a cap that doubles from 2 ms to 32 ms, so that a lock
// let go is taken again soon, and thirty waiters do not all try at the same moments.
constexpr std::chrono::microseconds kFirstCap{2000};
constexpr std::chrono::microseconds kLastCap{32000};

} // namespace

LockResult lockList(int fd, int operation, const LockDeadline& deadline, const SystemCalls& calls)
{
    std::minstd_rand jitter(static_cast<std::minstd_rand::result_type>(
        ::getpid() ^ std::chrono::steady_clock::now().time_since_epoch().count()));
    std::chrono::microseconds cap = kFirstCap;
    for (;;) {
        if (calls.flock(fd, operation | LOCK_NB) == 0)
            return LockResult::Locked;
        if (errno == ENOLCK)
            return LockResult::NoLockService;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return LockResult::Failed;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline.end())
            return LockResult::Busy;
        std::uniform_int_distribution<long> pick(cap.count() / 4, cap.count());
        const auto pause = std::chrono::microseconds(pick(jitter));
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline.end() - now));
        cap = std::min(cap * 2, kLastCap);
    }
}

} // namespace zorva
