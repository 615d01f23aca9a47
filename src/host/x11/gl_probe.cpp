/*
 * Judges OpenGL first from the environment and the X server's extension list, then by letting a
 * forked child load the driver and draw one frame. The child writes a single line to a pipe and
 * exits; the parent waits for that line, the deadline or a stop request, and then reaps the child.
 * A positive line is still weighed against the time and address space it took before the result
 * says that OpenGL works. Signals are blocked from before the fork, and each process restores the
 * mask once it is ready for them.
 */
#include "host/x11/gl_probe.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorla::host::x11 {
namespace {

// The child's report on its pipe: "ok <peak address space in KiB> <renderer>\n" or "no <reason>\n".
constexpr size_t ReportBytes = 512;
// The child's descriptor of its report.
constexpr int ReportFd = 3;

// Unset, empty, "0" and "false" count as off. The comparison is exact, so "False" or "no" counts
// as set.
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// Cuts the line to 511 bytes so that the newline, which the parent takes as the end of the answer,
// always fits in ReportBytes. _exit skips the exit handlers and static destructors that the fork
// copied from the saver. The status is 0 for a no as well: the line alone carries the answer.
[[noreturn]] void Report(const std::string& line) {
    const std::string text = line.substr(0, ReportBytes - 1) + "\n";
    ssize_t unused = write(ReportFd, text.data(), text.size());
    (void)unused;
    _exit(0);
}

// The most address space the process has held (VmPeak), in KiB; 0 when unknown.
long PeakAddressSpaceKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long peak = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmPeak: %ld kB", &peak) == 1) break;
    std::fclose(status);
    return peak;
}

// The child holds nothing of the saver's beyond its report: not the saver's X connections, files or
// locks (only the report's pipe and the standard descriptors stay open), not its signal handlers,
// and not its life: it dies with the saver. Signals are blocked on entry (since the fork).
void LeaveTheParent(pid_t parent, int reportPipe, const sigset_t& parentMask) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0); // the saver ended before the line above
    // Ignored signals stay ignored; only real handlers go back to the default. Numbers that
    // sigaction refuses are skipped.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
            action.sa_handler != SIG_DFL)
            ::signal(signal, SIG_DFL);
    }
    // If the pipe already sits on ReportFd, dup2 would change nothing and the close would lose the
    // report, hence the test. Otherwise dup2 also closes whatever the saver had open under that
    // number.
    if (reportPipe != ReportFd) {
        dup2(reportPipe, ReportFd);
        close(reportPipe);
    }
    // What a driver says on its way down is not the saver's to print.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) {
        dup2(quiet, STDERR_FILENO);
        if (quiet != STDERR_FILENO && quiet != ReportFd) close(quiet);
    }
    // Where close_range fails, descriptors are closed one by one: a limit of 1024 gives 4 to 1023,
    // and an unknown limit or one of 65536 and more gives 4 to 65535.
    if (close_range(ReportFd + 1, ~0U, 0) != 0) {
        const long most = sysconf(_SC_OPEN_MAX);
        for (long fd = ReportFd + 1; fd < (most > 0 && most < 65536 ? most : 65536); ++fd)
            close(static_cast<int>(fd));
    }
    // Comes last, because a signal let in earlier could still run one of the saver's handlers in
    // the child.
    sigprocmask(SIG_SETMASK, &parentMask, nullptr);
}

// Report does not return, so the first X error ends the child with a "no". Xlib delivers errors
// late, when it reads from the server, which is why ProbeAndReport calls XSync before it trusts a
// step.
int ChildXError(Display* display, XErrorEvent* event) {
    char text[160] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    Report(std::string("no the X server refused the OpenGL context (") + text + ", request " +
           std::to_string(event->request_code) + "." + std::to_string(event->minor_code) + ")");
}

int ChildIoError(Display*) {
    Report("no the X connection broke while making an OpenGL context");
}

// Null when the library lacks the name; ProbeAndReport tests all its pointers before it calls
// through one.
template <typename F> F Symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

// The child: one context on a connection of its own, current on an unmapped window of the size the
// saver draws, and one frame cleared and swapped in it, so that the driver's buffers of that size
// exist (a driver that fails for want of memory fails here).
[[noreturn]] void ProbeAndReport(int width, int height) {
    // Xlib's handlers are process-wide and were copied by the fork, so the child's own must be in
    // place before its first X call.
    XSetErrorHandler(ChildXError);
    XSetIOErrorHandler(ChildIoError);
    Display* display = XOpenDisplay(nullptr);
    if (!display) Report("no cannot open the X display");
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!gl) Report("no there is no OpenGL library (libGL.so.1)");
    auto chooseVisual = Symbol<XVisualInfo* (*)(Display*, int, int*)>(gl, "glXChooseVisual");
    auto createContext =
        Symbol<GLXContext (*)(Display*, XVisualInfo*, GLXContext, Bool)>(gl, "glXCreateContext");
    auto makeCurrent = Symbol<Bool (*)(Display*, GLXDrawable, GLXContext)>(gl, "glXMakeCurrent");
    auto getString = Symbol<const GLubyte* (*)(GLenum)>(gl, "glGetString");
    auto clear = Symbol<void (*)(GLbitfield)>(gl, "glClear");
    auto finish = Symbol<void (*)()>(gl, "glFinish");
    auto swapBuffers = Symbol<void (*)(Display*, GLXDrawable)>(gl, "glXSwapBuffers");
    if (!chooseVisual || !createContext || !makeCurrent || !getString || !clear || !finish || !swapBuffers)
        Report("no the OpenGL library lacks GLX 1.2");
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        None};
    const int screen = DefaultScreen(display);
    XVisualInfo* visual = chooseVisual(display, screen, attributes);
    if (!visual) Report("no the X screen has no OpenGL visual");
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    // A window whose visual differs from its parent's needs its own colormap and border pixel; the
    // inherited defaults would make XCreateWindow fail with BadMatch.
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.border_pixel = 0;
    const Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWBorderPixel, &windowAttributes);
    GLXContext context = createContext(display, visual, nullptr, True);
    // Brings in an error from creating the window or context now, so that the server's own reason
    // is reported rather than the plain null check below.
    XSync(display, False);
    if (!context) Report("no the OpenGL driver gave no context");
    if (!makeCurrent(display, window, context)) Report("no the OpenGL context cannot be made current");
    clear(GL_COLOR_BUFFER_BIT);
    swapBuffers(display, window);
    finish();
    // Flushes out errors from the swap before the "ok" line is written. The peak is read after
    // this, so it includes what drawing the frame took.
    XSync(display, False);
    const GLubyte* renderer = getString(GL_RENDERER);
    Report("ok " + std::to_string(PeakAddressSpaceKiB()) + " " +
           (renderer ? reinterpret_cast<const char*>(renderer) : "(unnamed)"));
}

} // namespace

// The environment is tested first, as it costs no round trip. Both GLX and one of the
// direct-rendering extensions must be listed; *why is written only when the answer is no.
bool DirectRenderingPossible(Display* display, std::string* why) {
    if (EnvironmentSet("LIBGL_ALWAYS_INDIRECT")) {
        *why = "LIBGL_ALWAYS_INDIRECT asks for indirect rendering, which has no shaders";
        return false;
    }
    if (EnvironmentSet("LIBGL_ALWAYS_SOFTWARE")) {
        *why = "LIBGL_ALWAYS_SOFTWARE asks for OpenGL in software";
        return false;
    }
    int count = 0;
    char** names = XListExtensions(display, &count);
    bool glx = false, direct = false;
    for (int i = 0; i < count; ++i) {
        const std::string name = names[i];
        glx = glx || name == "GLX";
        direct = direct || name == "DRI3" || name == "DRI2" || name == "NV-GLX";
    }
    if (names) XFreeExtensionList(names);
    if (!glx)
        *why = "the X server has no GLX";
    else if (!direct)
        *why = "the X server offers no direct rendering (no DRI2, DRI3 or NV-GLX), so OpenGL would render in "
               "software";
    return glx && direct;
}

namespace {

// Whether the child's yes may stand for the saver; *why when not.
bool AnswerHolds(long peakKiB, long long tookMs, int timeoutMs, std::string* why) {
    // Exactly half still passes: with a timeout of 3000 ms, 1500 ms is accepted and 1501 ms is
    // not.
    if (tookMs * 2 > timeoutMs) {
        *why = "the OpenGL driver took " + std::to_string(tookMs) + " ms of the probe's " +
               std::to_string(timeoutMs) + " to make a context, too close to giving up to count on it";
        return false;
    }
    const long long limitKiB = AddressSpaceLimitKiB();
    if (limitKiB == 0) return true;
    // With a limit of 4194304 KiB, a peak of 2097152 KiB passes and one KiB more fails. An unknown
    // peak (0) fails under a limit but does not matter without one.
    if (peakKiB > 0 && peakKiB * 2 <= limitKiB) return true;
    *why = "the address-space limit (ulimit -v " + std::to_string(limitKiB) +
           ") leaves too little room for the OpenGL driver, which took " +
           (peakKiB > 0 ? std::to_string(peakKiB) + " KiB" : std::string("an unknown amount")) +
           " in a trial";
    return false;
}

} // namespace

GlProbeResult ProbeGlInChild(int width, int height, int timeoutMs, const std::function<bool()>& stopAsked) {
    GlProbeResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.why = std::string("cannot ask a child process (") + std::strerror(errno) + ")";
        return result;
    }
    // Signals wait until the wait below, which lets them in and then asks stopAsked: none is lost
    // between the question and the wait, and none runs a handler of the saver's in the child.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    const auto start = std::chrono::steady_clock::now();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        LeaveTheParent(parent, fds[1], previous);
        // Sizes below 1 are raised to 1, since X refuses a window with a zero width or height.
        ProbeAndReport(width < 1 ? 1 : width, height < 1 ? 1 : height);
    }
    // With the parent's write end closed, a child that dies silently shows up as end of file at
    // once; otherwise the wait would run to the deadline.
    close(fds[1]);
    if (child < 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        close(fds[0]);
        result.why = std::string("cannot start a child process (") + std::strerror(errno) + ")";
        return result;
    }
    std::string report;
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stopAsked && stopAsked()) {
            result.stopped = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pollfd fd{fds[0], POLLIN, 0};
        // Splits the milliseconds left: 2500 becomes 2 s and 500000000 ns.
        const timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
        const int ready = ppoll(&fd, 1, &wait, &previous);
        // Goes back to stopAsked. The deadline is fixed, so repeated signals do not lengthen the
        // wait.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[ReportBytes];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // The line may arrive in pieces; they are gathered until the newline is seen.
        report.append(buffer, static_cast<size_t>(got));
        if (report.find('\n') != std::string::npos) break;
    }
    const long long tookMs = result.tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    close(fds[0]);
    const bool answered = !result.stopped && report.find('\n') != std::string::npos;
    // Without the kill, waitpid could block on a hung driver. The child has not been reaped yet,
    // so its pid cannot belong to another process, and one that has already crashed keeps its own
    // status.
    if (!answered) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (result.stopped) {
        result.why = "the saver was asked to end while the OpenGL probe ran";
    } else if (answered) {
        report.resize(report.find('\n'));
        if (report.rfind("ok ", 0) == 0) {
            char* end = nullptr;
            // For "ok 300000 Some Renderer" the parse starts after "ok ", gives 300000 and stops
            // at the space; the rest, spaces included, is the renderer.
            const long peakKiB = std::strtol(report.c_str() + 3, &end, 10);
            result.renderer = *end == ' ' ? std::string(end + 1) : std::string();
            result.works = AnswerHolds(peakKiB, tookMs, timeoutMs, &result.why);
            if (!result.works) result.why += " (it renders with " + result.renderer + ")";
        } else {
            result.why = report.substr(3);
        }
    } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
        result.why = std::string("the OpenGL driver crashed while making a context (") +
                     strsignal(WTERMSIG(status)) + ")";
    } else if (WIFSIGNALED(status)) {
        result.why = "the OpenGL driver gave no answer within " + std::to_string(timeoutMs) + " ms";
    } else {
        result.why = "the OpenGL probe ended without an answer (exit status " +
                     std::to_string(WEXITSTATUS(status)) + ")";
    }
    return result;
}

// Reads the soft limit, in bytes, and converts it to KiB. A failed query is treated like no limit.
long long AddressSpaceLimitKiB() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<long long>(limit.rlim_cur / 1024);
}

// Looks for the name anywhere in the string, case-sensitively, so "llvmpipe (256 bits)" matches;
// an empty string does not.
bool RendererIsSoftware(const std::string& renderer) {
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}

} // namespace vorla::host::x11
