// Which of its two ways a write of the list takes, from what the writer sees: a rename of a
// temporary of its own, where that keeps who the list is and who may change it; in place
// otherwise.
#pragma once

#include "wordlist/system_calls.h"

#include <sys/types.h>

namespace zorva {

/// The list's access ACL as the writer finds it.
enum class AclKind {
    None,    ///< none, or a file system without extended attributes
    Posix,   ///< a POSIX ACL, which a temporary can take exactly
    Foreign, ///< one the writer cannot copy: NFSv4's, or other attributes where POSIX ACLs are not
};

/// What a writer sees of the list and its folder.
struct WriterView {
    bool ownsOrRoot = false; ///< the writer owns the list, or is root: only then can a new file be
                             ///< given the list's owner
    bool temporaryKeepsAll = true; ///< a temporary of the writer's could be made in the folder and
                                   ///< given the list's owner, group, mode and ACL (learnt by
                                   ///< making one: a folder that takes no file of the writer's,
                                   ///< a group the owner is not in, an ACL the system refuses)
    nlink_t links = 1;             ///< the list's names: a rename would split a hard-linked list
    AclKind acl = AclKind::None;
};

enum class WriteWay { Rename, InPlace };

/// The way a write takes: by a rename only where the new file can be all the old one was.
WriteWay chooseWay(const WriterView& view);

/// The ACL of the list open as fd, through the table.
AclKind aclKindOf(int fd, const SystemCalls& calls);

/// Whether others than the list's owner may write it: its group or other write bits (a POSIX ACL's
/// mask among them), or an ACL the writer cannot read. They write it in place, behind a journal
/// that its owner makes.
bool othersMayWrite(mode_t mode, AclKind acl);

} // namespace zorva
