// The process-wide handler of the ending signals, and the writes it waits for.
#include "wordlist/ending_signals.h"

#include <atomic>
#include <unistd.h>

namespace zorva {
namespace {

// Writes under way, and the ending signal that came during one (0: none).
std::atomic<int> g_writes{0};
std::atomic<int> g_noted{0};

// Sent to the process, not raised in this thread: a thread that holds it back leaves it to the
// others.
void endBy(int signal)
{
    std::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
}

// Noted first, then the writes looked at: whichever of this and a write's end comes last sees
// the other, so the signal is never lost.
extern "C" void noteEndingSignal(int signal)
{
    g_noted = signal;
    if (g_writes == 0)
        endBy(signal);
}

} // namespace

void holdEndingSignalsDuringWrites()
{
    struct sigaction action {};
    action.sa_handler = noteEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
}

WriteUnderWay::WriteUnderWay()
{
    ++g_writes;
}

WriteUnderWay::~WriteUnderWay()
{
    if (--g_writes == 0) {
        if (const int signal = g_noted.exchange(0))
            endBy(signal);
    }
}

} // namespace zorva
