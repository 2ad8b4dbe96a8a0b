// Replacing a file's whole content so that a failure or a crash at any moment leaves either the
// complete old content or the complete new one, never a mix and never a truncated file.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace zorva {

/// The steps of a replacement, in order; a fault hook may make any of them fail.
enum class WriteStep { Create, Write, Sync, Rename };

/// Called before each step; returning false makes that step fail as the system would.
using FaultHook = std::function<bool(WriteStep)>;

enum class WriteResult { Written, Failed };

/// Writes content to a temporary file in the target's directory, flushes it to disk and renames
/// it over the target. A symbolic link is followed: the file it points to is replaced. The
/// target's permissions are kept. On failure the target is untouched and no temporary is left.
WriteResult replaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                                  const FaultHook& faultHook = {});

} // namespace zorva
