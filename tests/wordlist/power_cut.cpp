// The model of the disk behind a writer that dies: see power_cut.h.
#include "power_cut.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva::testing {

std::string CutPoint::name() const
{
    switch (kind) {
    case Kind::Write:
        return "write " + std::to_string(call) + " cut after " + std::to_string(through) + " bytes";
    case Kind::BeforeSync:
        return "power cut before fsync " + std::to_string(call) + ", subset " +
               std::to_string(subset);
    case Kind::AfterSync:
        break;
    }
    return "power cut after fsync " + std::to_string(call) + ", subset " + std::to_string(subset);
}

namespace {

using FileKey = std::pair<dev_t, ino_t>;

// A change not yet synced: a page's share of a write, or a truncate (bytes empty, to size).
struct Unsynced {
    FileKey file;
    bool truncate = false;
    std::size_t offset = 0; // or the size truncated to
    std::string bytes;
};

// A file the writer changed: a descriptor of the model's own (its own open, so that it holds
// none of the writer's locks) and its bytes as of its last fsync.
struct ModelFile {
    int fd = -1;
    std::string path;
    std::string durable;
};

std::string wholeFile(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (n < 0)
            throw std::runtime_error("power cut model: cannot read a file back");
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

void applyChange(std::string& image, const Unsynced& change)
{
    if (change.truncate) {
        image.resize(change.offset, '\0');
        return;
    }
    if (image.size() < change.offset + change.bytes.size())
        image.resize(change.offset + change.bytes.size(), '\0');
    image.replace(change.offset, change.bytes.size(), change.bytes);
}

} // namespace

struct PowerCut::State {
    std::optional<CutPoint> cut;
    CallCount count;
    bool dead = false;
    std::string cutFile;
    int writes = 0;
    int syncs = 0;
    std::set<int> open;                 // the writer's descriptors
    std::map<FileKey, ModelFile> files; // the files it changed
    std::vector<Unsynced> unsynced;     // in order, across files

    ~State()
    {
        for (const auto& [key, file] : files)
            ::close(file.fd);
    }

    std::optional<FileKey> keyOf(int fd) const
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return FileKey{info.st_dev, info.st_ino};
    }

    // The file behind fd, taken into the model before its first change.
    ModelFile& track(int fd, const FileKey& key)
    {
        auto [place, added] = files.try_emplace(key);
        if (added) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            place->second.fd = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
            if (place->second.fd < 0)
                throw std::runtime_error("power cut model: cannot open a written file again");
            char target[4096];
            const ssize_t n = ::readlink(self.c_str(), target, sizeof target);
            place->second.path = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
            place->second.durable = wholeFile(place->second.fd);
        }
        return place->second;
    }

    std::string pathOf(int fd) const
    {
        const auto key = keyOf(fd);
        if (key) {
            if (const auto found = files.find(*key); found != files.end())
                return found->second.path;
        }
        char target[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(self.c_str(), target, sizeof target);
        return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
    }

    void die()
    {
        dead = true;
        for (const int fd : open)
            ::close(fd);
        open.clear();
    }

    // Which of the unsynced changes a power cut keeps, by the subset's number.
    std::vector<bool> kept(int subset) const
    {
        const std::size_t n = unsynced.size();
        std::vector<bool> keep(n, subset == 0);
        if (subset <= 1)
            return keep;
        const auto single = static_cast<std::size_t>(subset - 2);
        if (single < n) {
            keep[single] = true;
            return keep;
        }
        std::mt19937 random(static_cast<unsigned>(1000 * cut->call + subset));
        for (std::size_t i = 0; i < n; ++i)
            keep[i] = (random() & 1) != 0;
        return keep;
    }

    // Every file becomes its durable image with the kept changes on it.
    void powerCut(int subset)
    {
        const auto keep = kept(subset);
        std::map<FileKey, std::string> images;
        for (const auto& [key, file] : files)
            images[key] = file.durable;
        for (std::size_t i = 0; i < unsynced.size(); ++i) {
            if (keep[i])
                applyChange(images[unsynced[i].file], unsynced[i]);
        }
        for (const auto& [key, image] : images) {
            const int fd = files.at(key).fd;
            if (::ftruncate(fd, 0) != 0 ||
                ::pwrite(fd, image.data(), image.size(), 0) != static_cast<ssize_t>(image.size()))
                throw std::runtime_error("power cut model: cannot write a file's image");
        }
        unsynced.clear();
    }

    void synced(const FileKey& key)
    {
        const auto found = files.find(key);
        if (found == files.end())
            return;
        found->second.durable = wholeFile(found->second.fd);
        std::erase_if(unsynced, [&](const Unsynced& change) { return change.file == key; });
    }

    bool cutsHere(CutPoint::Kind kind, int call) const
    {
        return cut && cut->kind == kind && cut->call == call;
    }
};

PowerCut::PowerCut(std::optional<CutPoint> cut) : m_state(std::make_shared<State>())
{
    m_state->cut = cut;
}

PowerCut::~PowerCut() = default;

bool PowerCut::dead() const
{
    return m_state->dead;
}

std::string PowerCut::cutFile() const
{
    return m_state->cutFile;
}

const CallCount& PowerCut::count() const
{
    return m_state->count;
}

namespace {

// A call of the table that fails once the process is dead.
template <typename Result, typename... Args, typename State>
std::function<Result(Args...)> unlessDead(std::function<Result(Args...)> real,
                                          std::shared_ptr<State> state)
{
    return [real = std::move(real), state = std::move(state)](Args... args) -> Result {
        if (state->dead) {
            errno = EIO;
            return -1;
        }
        return real(args...);
    };
}

} // namespace

SystemCalls PowerCut::calls() const
{
    const SystemCalls real;
    SystemCalls c;
    const auto s = m_state;
    c.fstat = unlessDead(real.fstat, s);
    c.fstatat = unlessDead(real.fstatat, s);
    c.pread = unlessDead(real.pread, s);
    c.flock = unlessDead(real.flock, s);
    c.unlinkat = unlessDead(real.unlinkat, s);
    c.fchown = unlessDead(real.fchown, s);
    c.fchmod = unlessDead(real.fchmod, s);
    c.fgetxattr = unlessDead(real.fgetxattr, s);
    c.fsetxattr = unlessDead(real.fsetxattr, s);
    c.fremovexattr = unlessDead(real.fremovexattr, s);
    c.linkat = unlessDead(real.linkat, s);
    c.renameat2 = unlessDead(real.renameat2, s);
    c.openat = [s](int dir, const char* name, int flags, mode_t mode) {
        if (s->dead) {
            errno = EIO;
            return -1;
        }
        // An open that truncates is an open, then a truncate the model keeps as unsynced.
        const int fd = ::openat(dir, name, flags & ~O_TRUNC, mode);
        if (fd < 0)
            return fd;
        s->open.insert(fd);
        const auto key = (flags & O_TRUNC) ? s->keyOf(fd) : std::nullopt;
        if (key) {
            s->track(fd, *key);
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                s->open.erase(fd);
                return -1;
            }
            s->unsynced.push_back({*key, true, 0, {}});
        }
        return fd;
    };
    c.close = [s](int fd) {
        if (s->dead) {
            errno = EIO;
            return -1;
        }
        s->open.erase(fd);
        return ::close(fd);
    };
    c.pwrite = [s](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
        if (s->dead) {
            errno = EIO;
            return -1;
        }
        const int call = ++s->writes;
        const auto start = static_cast<std::size_t>(offset);
        const bool cutHere = s->cutsHere(CutPoint::Kind::Write, call);
        const std::size_t through = cutHere ? std::min(s->cut->through, size) : size;
        const auto key = s->keyOf(fd);
        if (key)
            s->track(fd, *key);
        if (!s->cut) {
            std::vector<std::size_t> cuts{0};
            for (std::size_t b = (start / kPage + 1) * kPage; b < start + size; b += kPage)
                cuts.push_back(b - start);
            s->count.writes.push_back({s->pathOf(fd), std::move(cuts)});
        }
        if (cutHere)
            s->cutFile = s->pathOf(fd);
        ssize_t written = 0;
        if (through > 0) {
            written = ::pwrite(fd, bytes, through, offset);
            if (written < 0)
                return written;
        }
        const auto done = static_cast<std::size_t>(written);
        for (std::size_t at = 0; key && at < done;) {
            const std::size_t end = std::min(done, ((start + at) / kPage + 1) * kPage - start);
            s->unsynced.push_back({*key, false, start + at,
                                   std::string(static_cast<const char*>(bytes) + at, end - at)});
            at = end;
        }
        if (cutHere) {
            s->die();
            errno = EIO;
            return -1;
        }
        return written;
    };
    c.ftruncate = [s](int fd, off_t size) {
        if (s->dead) {
            errno = EIO;
            return -1;
        }
        const auto key = s->keyOf(fd);
        if (key)
            s->track(fd, *key);
        const int result = ::ftruncate(fd, size);
        if (result == 0 && key)
            s->unsynced.push_back({*key, true, static_cast<std::size_t>(size), {}});
        return result;
    };
    c.fsync = [s](int fd) {
        if (s->dead) {
            errno = EIO;
            return -1;
        }
        const int call = ++s->syncs;
        const auto key = s->keyOf(fd);
        const std::size_t before = s->unsynced.size();
        const bool cutBefore = s->cutsHere(CutPoint::Kind::BeforeSync, call);
        const bool cutAfter = s->cutsHere(CutPoint::Kind::AfterSync, call);
        if (cutBefore || cutAfter)
            s->cutFile = s->pathOf(fd);
        if (cutBefore) {
            s->powerCut(s->cut->subset);
            s->die();
            errno = EIO;
            return -1;
        }
        const int result = ::fsync(fd);
        if (result == 0 && key)
            s->synced(*key);
        if (!s->cut)
            s->count.syncs.emplace_back(before, s->unsynced.size());
        if (cutAfter) {
            s->powerCut(s->cut->subset);
            s->die();
            errno = EIO;
            return -1;
        }
        return result;
    };
    return c;
}

std::vector<CutPoint> PowerCut::cutPointsOf(const CallCount& count, int randomSubsets)
{
    std::vector<CutPoint> points;
    for (std::size_t w = 0; w < count.writes.size(); ++w) {
        for (const std::size_t through : count.writes[w].cuts)
            points.push_back({CutPoint::Kind::Write, static_cast<int>(w + 1), through, 0});
    }
    const auto subsets = [randomSubsets](std::size_t unsynced) {
        std::vector<int> chosen{0};
        if (unsynced == 0)
            return chosen;
        chosen.push_back(1);
        if (unsynced == 1)
            return chosen;
        const int last = 2 + static_cast<int>(unsynced) + randomSubsets;
        for (int subset = 2; subset < last; ++subset)
            chosen.push_back(subset);
        return chosen;
    };
    for (std::size_t f = 0; f < count.syncs.size(); ++f) {
        const int call = static_cast<int>(f + 1);
        for (const int subset : subsets(count.syncs[f].first))
            points.push_back({CutPoint::Kind::BeforeSync, call, 0, subset});
        for (const int subset : subsets(count.syncs[f].second))
            points.push_back({CutPoint::Kind::AfterSync, call, 0, subset});
    }
    return points;
}

} // namespace zorva::testing
