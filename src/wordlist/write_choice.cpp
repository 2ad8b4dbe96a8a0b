// The choice between a rename and a write in place.
#include "wordlist/write_choice.h"

#include <cerrno>
#include <sys/stat.h>

namespace zorva {
namespace {

constexpr const char* kPosixAcl = "system.posix_acl_access";
constexpr const char* kNfs4Acl = "system.nfs4_acl";

} // namespace

WriteWay chooseWay(const WriterView& view)
{
    const bool renameKeepsAll = view.ownsOrRoot && view.temporaryKeepsAll && view.links == 1 &&
                                view.acl != AclKind::Foreign;
    return renameKeepsAll ? WriteWay::Rename : WriteWay::InPlace;
}

AclKind aclKindOf(int fd, const SystemCalls& calls)
{
    if (calls.fgetxattr(fd, kPosixAcl, nullptr, 0) >= 0)
        return AclKind::Posix;
    if (errno == ENODATA)
        return calls.fgetxattr(fd, kNfs4Acl, nullptr, 0) >= 0 ? AclKind::Foreign : AclKind::None;
    if (errno != ENOTSUP)
        return AclKind::Foreign;
    // No POSIX ACLs here: any attribute at all may be an access list of another kind.
    const ssize_t names = calls.flistxattr(fd, nullptr, 0);
    return names > 0 ? AclKind::Foreign : AclKind::None;
}

bool othersMayWrite(mode_t mode, AclKind acl)
{
    // A POSIX ACL's mask is the group bits: with them clear, no named user or group may write.
    return (mode & (S_IWGRP | S_IWOTH)) != 0 || acl == AclKind::Foreign;
}

} // namespace zorva
