// How an operation on the list ended, and what kept it from reading or writing.
#pragma once

namespace zorva {

enum class UpdateResult {
    Unchanged,
    Written,
    Unreadable,
    Unwritable,
    Busy,          ///< other writers kept the list longer than kLockTimeout; nothing was read
    NotAllowed,    ///< this user may not write the list (or it has no write bit): nothing read
    NoLockService, ///< the file system refuses every lock (ENOLCK): nothing was written
};

/// What kept the last operation from reading or writing the list, as far as the system told it.
enum class Cause {
    Unknown,
    Missing,         ///< no file stands at that path
    ReadForbidden,   ///< the user may not read it
    Folder,          ///< a folder stands there
    NotAFile,        ///< a device, a pipe or a socket stands there
    FolderMissing,   ///< the folder it is to be written in does not exist
    FolderForbidden, ///< the user may not write in its folder
    DiskFull,        ///< no room is left (or the user's quota is used up)
    ReadOnlyDisk,    ///< its file system is mounted read-only
    Busy,            ///< writers held it past the readers' wait
};

} // namespace zorva
