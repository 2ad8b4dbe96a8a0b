/*
 * Scans the text of /proc/self/mountinfo one line at a time for the NFS mount of one device whose
 * super-options keep flock on each machine. The device field is compared as text, the optional
 * fields are stepped over to the lone "-", and the type and super-options after it are read. The
 * first match gives its mount point, with escapes undone, and the option found.
 */
#include "wordlist/mount_locks.h"

#include <charconv>
#include <sys/sysmacros.h>
#include <vector>

namespace zorva {
namespace {

// Cuts at each single space. Two spaces in a row give an empty field, but a trailing space gives
// no empty last field.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        fields.push_back(line.substr(0, space));
        line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    return fields;
}

// A field of mountinfo with its \040-style escapes undone.
std::string unescaped(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash is an escape only when three octal digits follow it: \040 becomes byte 32, a
        // space. Anything else is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            if (std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8).ptr ==
                field.data() + i + 4) {
                text += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

} // namespace

std::optional<LocalLocks> localLocksOf(std::string_view mountinfo, dev_t device)
{
    // The device as mountinfo writes it: major 0, minor 53 gives "0:53".
    const std::string wanted =
        std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        const std::string_view line = mountinfo.substr(0, end);
        mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
        // id parent major:minor root point options [optional...] - type source super-options
        const auto fields = fieldsOf(line);
        // Optional fields start at index 6 and end at a lone "-". Type, source and super-options
        // follow it, so the options are at dash + 3.
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (fields.size() < 7 || dash + 3 >= fields.size() || fields[2] != wanted)
            continue;
        if (fields[dash + 1] != "nfs" && fields[dash + 1] != "nfs4")
            continue;
        for (std::string_view options = fields[dash + 3]; !options.empty();) {
            const std::size_t comma = options.find(',');
            const std::string_view option = options.substr(0, comma);
            options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
            if (option == "nolock" || option == "local_lock=flock" || option == "local_lock=all")
                return LocalLocks{unescaped(fields[4]), std::string(option)};
        }
    }
    return std::nullopt;
}

} // namespace zorva
