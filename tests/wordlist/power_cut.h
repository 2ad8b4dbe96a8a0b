// A writer that dies at a chosen point, through the table of system calls, over real files: the
// real calls are made, and beside them a model of what the disk holds. For each file written, the
// model keeps its durable image (its bytes as of its last fsync, or as they stood before the
// writer first changed it) and the changes made since, in order: each write split at the file's
// page boundaries (a page's share of a write, a partial first or last piece included), and each
// truncate (an open with O_TRUNC included).
//
// Where the writer dies (CutPoint):
// - Write: the nth pwrite goes through up to one of its page boundaries (or not at all), as the
//   kernel stops a write between pages for a SIGKILL. What was written stays: the page cache
//   outlives the process.
// - BeforeSync, AfterSync: a power cut at the nth fsync, before it takes effect or just after.
//   Each file becomes its durable image with a subset of its changes since its last fsync
//   applied, in their order, the others lost; a kept change lands on the image as it then stands
//   (a lost truncate leaves the old end, on which later kept writes land). The subsets are
//   chosen by number, so that every run of a cut point is the same: all changes, none, each
//   single one, then a few random ones from a fixed seed.
// Then the process is dead: every later call of the table fails with EIO and changes nothing,
// and every file it had open is closed, so that its locks go with it.
//
// Metadata (a file made, renamed, linked, removed, its owner or mode) is taken as done when the
// call returns and is never undone by a power cut, as a journaling file system keeps it in order;
// a writer that needs a rename to survive a power cut without an fsync of its folder is not
// caught here. A truncate, like a write, is lost unless an fsync of its file followed.
//
// A counting run (no cut point) makes every call and notes what the cut points are: each write's
// page boundaries and how many changes were unsynced at each fsync.
#pragma once

#include "wordlist/system_calls.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorva::testing {

struct CutPoint {
    enum class Kind { Write, BeforeSync, AfterSync };
    Kind kind = Kind::Write;
    int call = 1;            ///< the nth pwrite (Write) or fsync, counted from 1
    std::size_t through = 0; ///< Write: how many of its bytes go through (0 or to a page boundary)
    int subset = 0;          ///< syncs: 0 all changes kept, 1 none, 2.. each alone, then random

    std::string name() const;
};

/// What a counting run saw.
struct CallCount {
    struct WriteSeen {
        std::string file;              ///< the path of the file written
        std::vector<std::size_t> cuts; ///< where it may be cut: 0, then each page boundary in it
    };
    /// Each pwrite, in order.
    std::vector<WriteSeen> writes;
    /// For each fsync, in order: how many changes were unsynced before it, and after it.
    std::vector<std::pair<std::size_t, std::size_t>> syncs;
};

class PowerCut {
public:
    static constexpr std::size_t kPage = 4096;

    /// Without a cut point, a counting run.
    explicit PowerCut(std::optional<CutPoint> cut = std::nullopt);
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;
    ~PowerCut();

    /// The table to hand to the code under test: real calls, watched by this model.
    SystemCalls calls() const;

    /// Whether the cut point was reached (the process is dead).
    bool dead() const;
    /// The file that the call at the cut point acted on (its path when first written, or "").
    std::string cutFile() const;

    const CallCount& count() const;

    /// Every cut point of a counting run: each write at each of its cuts, and each fsync before
    /// and after, with all, none, each single change, and randomSubsets random subsets of them.
    static std::vector<CutPoint> cutPointsOf(const CallCount& count, int randomSubsets);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace zorva::testing
