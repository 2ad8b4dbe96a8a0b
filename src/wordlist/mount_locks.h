// Whether the file system a list is on shares its locks between machines: an NFS share mounted
// with nolock, or with local_lock=flock or all, keeps flock on each machine, and two machines can
// then rewrite the list at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zorva {

/// The mount of /proc/self/mountinfo (its text) whose device is device, when it is an NFS share
/// that keeps flock on each machine: its mount point and the option that does it.
struct LocalLocks {
    std::string mountPoint;
    std::string option;
};
std::optional<LocalLocks> localLocksOf(std::string_view mountinfo, dev_t device);

} // namespace zorva
