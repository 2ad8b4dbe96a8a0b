// The other way a rewritten list is put in place: in its own file, under the writers' lock, as
// editors write a file whose rename would change its owner. The inode stays, and with it the
// owner, group, mode and ACL that the list's owner set.
#pragma once

#include "wordlist/atomic_file.h"
#include "wordlist/journal.h"
#include "wordlist/system_calls.h"

#include <cstdint>
#include <string_view>

namespace zorva {

/// Rewrites the list open as fd (for reading and writing, and locked; its inode given) so that it
/// holds content; old is what it holds now. The bytes from the first that changes to the old end
/// go into the journal, synced; then the list is written from there in one write, cut to its new
/// size and synced; emptying the journal, synced, is the commit. A kill or a power cut at any
/// moment leaves the old list or the new one for the next to hold the lock (the journal puts the
/// old back). A write that fails midway puts the old bytes back before it returns.
WriteOutcome rewriteInPlace(int fd, std::uint64_t inode, std::string_view old,
                            std::string_view content, const Journal& journal,
                            const SystemCalls& calls);

/// The rewrite of a list without a journal (none beside it, and the writer may not make one).
/// Whenever the writer stops, killed or failed, the file holds a whole list: the old one or the
/// new one, with blank lines where a line is on its way. The list first grows by line ends (a full
/// disk stops it there, and the growth is cut off again); the lines after the change then move a
/// page at a time, each write within one page of the file where the lines allow, as the kernel
/// never stops a write within a page; the changed lines are written last (or first, when the list
/// shrinks, which is cut last). Only a line that straddles two pages, or a change longer than a
/// page, is written across pages: a SIGKILL that comes while the kernel copies such a write may
/// leave that one line torn. A power cut may leave any mixture of the two: the page cache reaches
/// the disk in no set order.
WriteOutcome rewriteInPlaceUnprotected(int fd, std::string_view old, std::string_view content,
                                       const SystemCalls& calls);

} // namespace zorva
