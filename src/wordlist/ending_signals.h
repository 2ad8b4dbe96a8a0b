// The signals by which a user ends the program (Ctrl-C, kill, a logout), and the one guard that
// keeps them from ending it in the middle of a write: the write ends first, whichever thread the
// signal came to, and the program then ends by that signal, as a shell expects.
#pragma once

#include <array>
#include <csignal>

namespace zorva {

/// The signals by which a user ends the program.
inline constexpr std::array<int, 3> kEndingSignals{SIGINT, SIGTERM, SIGHUP};

/// Installs, for the whole process and once, the handler of the ending signals: outside a write
/// it ends the program by the signal as the default action would; during one it notes the signal,
/// which the write's end raises again. A signal the program was told to ignore (nohup) or that it
/// handles itself is left as it is. The program calls it where it starts, before any thread.
void holdEndingSignalsDuringWrites();

/// While it lives, a write is under way: an ending signal waits for its end (see above). Without
/// the handler installed, signals keep their own action.
class WriteUnderWay {
public:
    WriteUnderWay();
    WriteUnderWay(const WriteUnderWay&) = delete;
    WriteUnderWay& operator=(const WriteUnderWay&) = delete;
    ~WriteUnderWay();
};

} // namespace zorva
