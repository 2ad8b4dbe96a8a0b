// The writer of the list: it holds the list alone (the lock, the list's name looked at again
// under it, a whole journal put back), and writes the new list by the way chooseWay gives.
#pragma once

#include "wordlist/atomic_file.h"
#include "wordlist/journal.h"
#include "wordlist/list_file.h"
#include "wordlist/list_results.h"
#include "wordlist/system_calls.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zorva {

/// The list a writer is about to change: open for writing and locked, its name in its folder
/// leading to it, with its journal (none may stand there); or missing, with the place where it is
/// to be made (none where there is no such place: it is read, and nothing is written).
struct HeldList {
    std::optional<ListFile> file;
    std::optional<Place> place;
    std::optional<Journal> journal;
    std::optional<UpdateResult> failure;
    Cause cause = Cause::Unknown; ///< why it failed, or why a missing list has no place
};

/// Opens the list for writing and locks it, within wait; then, under the lock, opens its
/// name again, as another writer may have put a new list in its place meanwhile: that one is then
/// looked at and locked in turn. A whole journal for the list is put back into it before anything
/// is read (Unwritable when that cannot be done). A list that is missing takes no lock (there is
/// nothing to lock): it is made with a link, which never replaces a list made meanwhile.
HeldList holdList(const std::filesystem::path& path, bool mayCreate, std::chrono::milliseconds wait,
                  const SystemCalls& calls);

/// Makes the list at place with content, never over a list that stands there (Exists); its
/// journal too, when its folder lets others write it.
WriteOutcome writeNewList(const Place& place, std::string_view content, const SystemCalls& calls);

/// Writes content as the list held (made anew when it is missing): by a rename where that keeps
/// all the list is, in place otherwise, behind its journal when there is one. The owner (or
/// root) writing a list that others may write makes its journal first, where there is none.
WriteOutcome writeList(const HeldList& held, std::string_view content, const SystemCalls& calls);

} // namespace zorva
