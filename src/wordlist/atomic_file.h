// One of the two ways a rewritten list is put in place: a complete temporary of the writer's own
// beside the list, fsynced, then renamed over it (or linked, for a new list). It leaves the old
// list or the new one, never a mix, whatever fails or whenever the process dies; it is taken
// wherever the rename keeps who may read or change the list.
#pragma once

#include "wordlist/system_calls.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace zorva {

/// Whether a temporary's name is one that the writers of the list named listName give theirs:
/// ".NAME.zorva-" twelve letters or digits ".tmp", beside it, a name nobody gives a file of
/// their own.
bool isTemporaryOf(std::string_view name, std::string_view listName);

enum class WriteResult {
    Written,
    Failed,
    Exists, ///< a new list was made meanwhile: nothing was placed
};

/// How a write ended, and why when it failed.
struct WriteOutcome {
    WriteResult result = WriteResult::Failed;
    int error = 0;        ///< the errno of the call that failed
    bool notKept = false; ///< the temporary could not be made, or not given all the list is:
                          ///< nothing was done (the list is to be written in place)
};

/// The list a replacement takes the place of: open, and its status.
struct ReplacedList {
    int fd;
    struct stat info;
};

/// Writes content to a temporary of this writer's own in folder (made with O_EXCL under a name
/// with a random part, so that no other writer, here or on another machine, can take it), fsyncs
/// it and renames it over the list named name, then fsyncs the folder. The caller holds the
/// lock of old, the list it replaces, whose owner, group, mode and access ACL the temporary
/// takes exactly first (only the list's owner or root may: see chooseWay). An ending signal waits
/// until the temporary is placed or removed.
/// Without old, the list must not exist: the temporary, made with mode 0644 less what the system
/// takes away (the umask or the folder's default ACL), and readable and writable by the folder's
/// group when the folder is setgid (shared), is linked into place, which never replaces a file
/// that stands there (Exists). On failure the list is untouched and the temporary is removed.
WriteOutcome replaceFileAtomically(int folder, const std::string& name, std::string_view content,
                                   const std::optional<ReplacedList>& old,
                                   const SystemCalls& calls);

/// Makes an empty file named name beside the list (listName in folder), with exactly the list's
/// owner, group, mode and access ACL, as a temporary first, never over a file that stands there
/// (Exists). Only the list's owner or root can. The caller holds the list's lock.
WriteOutcome makeWithAccessOf(int folder, const std::string& listName, const std::string& name,
                              const ReplacedList& list, const SystemCalls& calls);

} // namespace zorva
