// Holding the list alone, and writing it by a rename or in place.
#include "wordlist/list_writer.h"

#include "wordlist/in_place.h"
#include "wordlist/lock_wait.h"
#include "wordlist/write_choice.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorva {
namespace {

// The list's journal, made by its owner (or root) when others may write the list and none stands
// beside it: with the list's owner, group, mode and ACL, so that whoever may write the list may
// write its journal. The journal open afterwards, or none when it could not be made.
std::optional<Journal> provideJournal(const Place& place, int listFd, const struct stat& info,
                                      AclKind acl, bool held, const SystemCalls& calls)
{
    const uid_t writer = ::geteuid();
    if ((writer != 0 && writer != info.st_uid) || !othersMayWrite(info.st_mode, acl))
        return std::nullopt;
    // One that stands but is not trusted (the list's group or mode changed since it was made) is
    // made again under the list's lock: it is empty, as the held list was put right. A new list
    // holds no lock yet: a journal that stands is left to its next write.
    const std::string name = journalNameOf(place.name);
    if (Journal(place.folder.get(), place.name, info, calls).named()) {
        if (!held)
            return std::nullopt;
        (void)calls.unlinkat(place.folder.get(), name.c_str(), 0);
    }
    (void)makeWithAccessOf(place.folder.get(), place.name, name, ReplacedList{listFd, info}, calls);
    return Journal(place.folder.get(), place.name, info, calls);
}

} // namespace

// Opens the list for writing and locks it, within one deadline; then, under the lock, opens its
// name again, as another writer may have put a new list in its place meanwhile: that one is then
// looked at and locked in turn. An open, not a stat, as a stat over NFS may answer from the
// client's cache. A list that is missing takes no lock (there is nothing to lock): it is made
// with a link, which never replaces a list made meanwhile.
HeldList holdList(const std::filesystem::path& path, bool mayCreate, std::chrono::milliseconds wait,
                  const SystemCalls& calls)
{
    HeldList held;
    const LockDeadline deadline(wait);
    while (!deadline.passed()) {
        ListFile look(path, calls);
        if (look.state() == ListFile::State::Unreadable ||
            (look.state() == ListFile::State::Missing && !mayCreate)) {
            held.failure = UpdateResult::Unreadable;
            held.cause = readCause(look);
            return held;
        }
        if (look.state() == ListFile::State::Missing) {
            held.place = placeOf(path, look.state(), calls);
            if (!held.place)
                held.cause = writeCause(errno);
            held.file.emplace(std::move(look));
            return held;
        }
        ListFile list = ListFile::forWriting(path, calls);
        if (list.state() != ListFile::State::Open && list.error() == ENOENT)
            continue; // gone meanwhile
        if (list.error() == EACCES || list.error() == EPERM ||
            (list.state() == ListFile::State::Open && (list.info().st_mode & 0222) == 0)) {
            // Only a user who may write the list changes it; and a list made read-only on
            // purpose stays as it is, even for a user whom the system would let through.
            held.failure = UpdateResult::NotAllowed;
            return held;
        }
        if (list.state() != ListFile::State::Open) {
            held.failure = list.error() == 0 ? UpdateResult::Unreadable : UpdateResult::Unwritable;
            held.cause = list.error() == 0 ? readCause(list) : writeCause(list.error());
            return held;
        }
        switch (lockList(list.fd(), LOCK_EX, deadline, calls)) {
        case LockResult::Locked:
            if (!list.lookAgain()) {
                held.failure = UpdateResult::Unreadable;
                return held;
            }
            break;
        case LockResult::Busy:
            held.failure = UpdateResult::Busy;
            return held;
        case LockResult::NoLockService:
            held.failure = UpdateResult::NoLockService;
            return held;
        case LockResult::Failed:
            held.failure = UpdateResult::Unwritable;
            held.cause = writeCause(errno);
            return held;
        }
        auto place = placeOf(path, list.state(), calls);
        if (!place) {
            held.failure = UpdateResult::Unwritable;
            held.cause = writeCause(errno);
            return held;
        }
        const Descriptor there(calls.openat(place->folder.get(), place->name.c_str(),
                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0),
                               calls);
        if (there.get() >= 0 && sameFile(there.get(), list.fd(), calls)) {
            Journal journal(place->folder.get(), place->name, list.info(), calls);
            if (const auto entry = journal.entryFor(list.fd())) {
                const int error = journal.writable() ? journal.restore(list.fd(), *entry) : EACCES;
                if (error != 0 || !list.lookAgain()) {
                    held.failure = UpdateResult::Unwritable;
                    held.cause = writeCause(error);
                    return held;
                }
            }
            held.file.emplace(std::move(list));
            held.place = std::move(place);
            held.journal.emplace(std::move(journal));
            return held;
        }
        // When the path still leads to the locked file, the path and the name it resolves to
        // are two files (a link changed, or a name the kernel made up): nothing is written.
        // Otherwise another list stands there now, and that one is locked in turn.
        const ListFile again(path, calls);
        if (again.state() == ListFile::State::Open && sameFile(again.fd(), list.fd(), calls)) {
            held.failure = UpdateResult::Unreadable;
            return held;
        }
    }
    held.failure = UpdateResult::Busy;
    return held;
}

WriteOutcome writeNewList(const Place& place, std::string_view content, const SystemCalls& calls)
{
    const WriteOutcome outcome =
        replaceFileAtomically(place.folder.get(), place.name, content, std::nullopt, calls);
    if (outcome.result != WriteResult::Written)
        return outcome;
    const Descriptor made(calls.openat(place.folder.get(), place.name.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0),
                          calls);
    struct stat info {};
    if (made.get() >= 0 && calls.fstat(made.get(), &info) == 0)
        (void)provideJournal(place, made.get(), info, aclKindOf(made.get(), calls), false, calls);
    return outcome;
}

WriteOutcome writeList(const HeldList& held, std::string_view content, const SystemCalls& calls)
{
    const Place& place = *held.place;
    const ListFile& list = *held.file;
    if (list.state() != ListFile::State::Open)
        return writeNewList(place, content, calls);

    const struct stat& info = list.info();
    const uid_t writer = ::geteuid();
    WriterView view;
    view.ownsOrRoot = writer == 0 || writer == info.st_uid;
    view.links = info.st_nlink;
    view.acl = aclKindOf(list.fd(), calls);
    std::optional<Journal> made;
    if (!held.journal->exists())
        made = provideJournal(place, list.fd(), info, view.acl, true, calls);
    const Journal& journal = made ? *made : *held.journal;

    if (chooseWay(view) == WriteWay::Rename) {
        const WriteOutcome outcome = replaceFileAtomically(place.folder.get(), place.name, content,
                                                           ReplacedList{list.fd(), info}, calls);
        if (!outcome.notKept)
            return outcome;
        view.temporaryKeepsAll = false;
    }
    const auto old = list.read(0, list.size());
    if (!old)
        return {WriteResult::Failed, errno};
    if (journal.writable())
        return rewriteInPlace(list.fd(), info.st_ino, *old, content, journal, calls);
    return rewriteInPlaceUnprotected(list.fd(), *old, content, calls);
}

} // namespace zorva
