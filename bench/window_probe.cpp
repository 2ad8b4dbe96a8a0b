// Starts a command and reports, with sub-millisecond resolution, when its first top-level window
// is mapped, then the command's peak memory: window_probe [--settle MS] COMMAND [ARGUMENT...]
// Prints "MILLISECONDS PEAK_KIB CPU_MILLISECONDS" on one line. The clock starts just before the
// command does and stops at the X server's MapNotify for a window whose _NET_WM_PID is the
// command's; the processor time is what the command's threads had used by then, which a busy
// machine disturbs less than the elapsed time. No window manager is needed; the command is
// ended (SIGTERM) once measured.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long pidOf(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

long peakKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

// Processor time used so far by every thread of the process, in milliseconds (nanosecond counts
// of the scheduler).
double cpuMilliseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR* folder = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            unsigned long long onCpu = 0;
            if (stat >> onCpu)
                total += static_cast<double>(onCpu) / 1e6;
        }
        closedir(folder);
    }
    return total;
}

// Errors from a window that went away between its event and our look at it are expected.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    int settleMs = 300;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--settle") == 0) {
        settleMs = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: window_probe [--settle MS] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // Maps of the root's children, that is of every top-level window when no window manager
    // reparents them; with one, the client window's own map is reported on its frame's
    // substructure, so the probe is meant for a bare server such as Xvfb.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror("window_probe: exec");
        _exit(127);
    }
    if (child < 0) {
        std::perror("window_probe: fork");
        return 2;
    }

    double milliseconds = -1;
    double cpu = -1;
    const int fd = ConnectionNumber(display);
    while (milliseconds < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const auto mappedAt = Clock::now();
            const double cpuAtMap = cpuMilliseconds(child);
            if (pidOf(display, event.xmap.window, pidAtom) == child) {
                cpu = cpuAtMap;
                milliseconds = std::chrono::duration<double, std::milli>(mappedAt - start).count();
                break;
            }
        }
        if (milliseconds >= 0)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "window_probe: the command ended before any window\n");
            return 1;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 50);
    }

    // The first paint and whatever follows it at once belong to the peak.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long peak = peakKib(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    std::printf("%.2f %ld %.2f\n", milliseconds, peak, cpu);
    return 0;
}
