// Access control lists in tests: set with setfacl, read back as the bytes of the extended
// attribute that holds them.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/xattr.h>

namespace zorva::testing {

inline constexpr const char* kAccessAcl = "system.posix_acl_access";

/// Runs setfacl with these options on path; true when it succeeded.
inline bool setfacl(const std::string& options, const std::filesystem::path& path)
{
    const std::string command =
        std::string(ZORVA_SETFACL) + " " + options + " '" + path.string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

/// The bytes of path's access ACL; nothing when it has none.
inline std::optional<std::string> accessAcl(const std::filesystem::path& path)
{
    const ssize_t size = ::getxattr(path.c_str(), kAccessAcl, nullptr, 0);
    if (size < 0)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (::getxattr(path.c_str(), kAccessAcl, bytes.data(), bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

/// Why ACLs cannot be tried in folder; nothing when they can.
inline std::optional<std::string> aclsUnsupportedIn(const std::filesystem::path& folder)
{
    if (std::string(ZORVA_SETFACL).empty())
        return "setfacl is missing (the package acl)";
    const auto probe = folder / "probe";
    std::ofstream{probe};
    const bool none = ::getxattr(probe.c_str(), kAccessAcl, nullptr, 0) < 0 && errno == ENOTSUP;
    std::filesystem::remove(probe);
    if (none)
        return "the file system of " + folder.string() + " takes no ACL";
    return std::nullopt;
}

} // namespace zorva::testing
