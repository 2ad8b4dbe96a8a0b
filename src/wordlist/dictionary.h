// The dictionary file "dico.txt": reading it and the one way it is changed. Only this folder
// touches the file; its format is in list_format.h.
#pragma once

#include "wordlist/atomic_file.h"
#include "wordlist/list_format.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

/// Which file a list operation reads and which it writes. They differ only when the player's
/// own list could not be created: the shipped list is then read, and writes name the player's.
struct ListLocation {
    std::filesystem::path read;
    std::filesystem::path write;
};

enum class UpdateResult { Unchanged, Written, Unreadable, Unwritable };

/// The dictionary file. Every operation opens the file, reads or writes it and closes it again;
/// nothing of the list is kept between operations. Readers take no lock and read only a regular
/// file, never more than the size it had when opened; writers hold the writers' lock.
class Dictionary {
public:
    /// One fixed file: read == write.
    explicit Dictionary(std::filesystem::path path);
    /// The file chosen afresh on every operation.
    explicit Dictionary(std::function<ListLocation()> locate);

    /// What the next operation uses.
    ListLocation location() const;

    /// The slot count (see slotCountOf), read from the end of the file. 0, silently, when the
    /// file cannot be read or is not a regular file.
    std::int32_t slotCount() const;

    /// The whole file as joined text (see joinedText), or nothing when it cannot be read.
    std::optional<std::string> readText() const;

    /// The file's bytes as they stand, for a report that numbers its lines as an editor does;
    /// nothing when it cannot be read.
    std::optional<std::string> readBytes() const;

    /// Holds the writers' lock (waits at most 5 s), reads the joined text, lets change edit it,
    /// and when change returns true writes it back before letting the lock go. When the file
    /// does not exist and initialText is given, the text starts as initialText and the write
    /// creates the file (0644 less the umask). The file is opened through the path given, links
    /// followed as the kernel follows them; the lock and the temporary go beside the file that
    /// open reached, and only once it is known to be a regular file (or to be missing). The text
    /// is read with room for `room` more bytes, so that a change adding that many copies nothing.
    UpdateResult update(const std::function<bool(std::string& text)>& change,
                        std::optional<std::string_view> initialText = std::nullopt,
                        std::size_t room = 0) const;

    /// Makes the file to be written with these bytes, under the writers' lock, unless a file
    /// stands there already, which is kept as it is (Unchanged). Unwritable when it cannot be
    /// made, Unreadable when something that is not a list stands there.
    UpdateResult create(std::string_view bytes) const;

    /// How many times a list file has been opened for reading by this object (for tests that
    /// bound the work of an operation).
    std::size_t readPasses() const noexcept { return m_readPasses; }

    /// Lets a test make one step of the next writes fail, or stop the process there.
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }
    /// Lets a test watch or fail the system calls of a write.
    void setSystemCalls(SystemCalls calls) { m_calls = std::move(calls); }
    /// Lets a test wait for the lock a shorter or longer time than the player does.
    void setLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

private:
    std::function<ListLocation()> m_locate;
    mutable std::size_t m_readPasses = 0;
    FaultHook m_faultHook;
    SystemCalls m_calls = SystemCalls::real();
    std::chrono::milliseconds m_lockTimeout = kLockTimeout;
};

} // namespace zorva
