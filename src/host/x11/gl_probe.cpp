/*
 * Finds out whether OpenGL can be used without risking the calling process.
 * DirectRenderingPossible is the cheap check, reading only environment variables and the server's
 * extension list. ProbeGlInChild then forks a child that makes a real context and draws one frame,
 * while the parent waits on a pipe for a one-line report until a deadline. A crash, a hang or an X
 * error in the driver thus ends the child alone and becomes a reason in the result.
 * RendererIsSoftware judges the renderer name that such a probe returns.
 */
#include "host/x11/gl_probe.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vorla::host {
namespace {

// The child's report on its pipe: "ok <renderer>\n" or "no <reason>\n".
constexpr size_t ReportBytes = 512;

// Unset, empty, "0" and exactly "false" count as off; any other text, "False" included, counts as
// on.
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// Global because Xlib's error handlers take no argument of ours. It is set only in the child,
// after the fork.
int childPipe = -1;

// Cutting the text to 511 bytes leaves room for the newline, without which the parent would not
// accept the report. _exit skips the exit handlers and stdio buffers inherited from the parent,
// which must not run or be flushed twice.
[[noreturn]] void Report(const std::string& line) {
    const std::string text = line.substr(0, ReportBytes - 1) + "\n";
    ssize_t unused = write(childPipe, text.data(), text.size());
    (void)unused;
    _exit(0);
}

int ChildXError(Display* display, XErrorEvent* event) {
    char text[160] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    Report(std::string("no the X server refused the OpenGL context (") + text + ", request " +
           std::to_string(event->request_code) + "." + std::to_string(event->minor_code) + ")");
}

// Xlib ends the process once this handler returns, so the reason has to be sent from inside it.
int ChildIoError(Display*) {
    Report("no the X connection broke while making an OpenGL context");
}

template <typename F> F Symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

// The child: one context on a connection of its own, current on an unmapped window of the size the
// saver draws, and one frame cleared and swapped in it, so that the driver's buffers of that size
// exist (a driver that fails for want of memory fails here).
[[noreturn]] void ProbeAndReport(int width, int height) {
    // Both handlers are in place before the connection opens, so Xlib's defaults, which print and
    // exit, never take the child down without a report.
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
    // A name that dlsym does not find gives a null pointer, so all of them are checked before the
    // first call.
    if (!chooseVisual || !createContext || !makeCurrent || !getString || !clear || !finish || !swapBuffers)
        Report("no the OpenGL library lacks GLX 1.2");
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        None};
    const int screen = DefaultScreen(display);
    XVisualInfo* visual = chooseVisual(display, screen, attributes);
    if (!visual) Report("no the X screen has no OpenGL visual");
    const Window root = RootWindow(display, screen);
    // The chosen visual may differ from the root's. The window then needs a colormap of that
    // visual and its own border pixel, or the server refuses it with BadMatch.
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.border_pixel = 0;
    const Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWBorderPixel, &windowAttributes);
    GLXContext context = createContext(display, visual, nullptr, True);
    // X errors arrive late. This round trip brings those from making the window and the context to
    // ChildXError before the context is used.
    XSync(display, False);
    if (!context) Report("no the OpenGL driver gave no context");
    if (!makeCurrent(display, window, context)) Report("no the OpenGL context cannot be made current");
    clear(GL_COLOR_BUFFER_BIT);
    swapBuffers(display, window);
    finish();
    // Another round trip, so that an error caused by the drawing is reported before "ok" can be.
    XSync(display, False);
    const GLubyte* renderer = getString(GL_RENDERER);
    Report(std::string("ok ") + (renderer ? reinterpret_cast<const char*>(renderer) : "(unnamed)"));
}

} // namespace

// Makes no context, so true means only that a probe is worth trying. *why is written only when the
// answer is false.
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
        // One of the three is enough.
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

GlProbeResult ProbeGlInChild(int width, int height, int timeoutMs) {
    GlProbeResult result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.why = std::string("cannot ask a child process (") + std::strerror(errno) + ")";
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        // What a driver says on its way down is not the saver's to print.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        close(fds[0]);
        childPipe = fds[1];
        // X refuses a window with a zero side, so both sides are at least 1. The call never
        // returns, which keeps the child out of the parent's code below.
        ProbeAndReport(width < 1 ? 1 : width, height < 1 ? 1 : height);
    }
    // The parent must drop its copy of the write end: otherwise read would not see the end of the
    // pipe when the child dies silently, and the wait would last until the deadline.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        result.why = std::string("cannot start a child process (") + std::strerror(errno) + ")";
        return result;
    }
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The time left is worked out anew on each pass, so signals and partial reads do not extend
    // the wait: with 3000 ms allowed and an interruption after 1000, the next poll gets about
    // 2000.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[ReportBytes];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the child closed the pipe without finishing a line.
        if (got <= 0) break;
        report.append(buffer, static_cast<size_t>(got));
        if (report.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    const bool answered = report.find('\n') != std::string::npos;
    // The kill comes before waitpid, which would otherwise block on a hung child. A child that has
    // already died stays unreaped until then, so its id still belongs to it and its real exit
    // status is kept.
    if (!answered) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (answered) {
        // "ok " and "no " are both three characters long, so substr(3) leaves the renderer or the
        // reason: "ok llvmpipe" gives works = true and renderer "llvmpipe".
        report.resize(report.find('\n'));
        result.works = report.rfind("ok ", 0) == 0;
        (result.works ? result.renderer : result.why) = report.substr(3);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
        result.why = std::string("the OpenGL driver crashed while making a context (") +
                     strsignal(WTERMSIG(status)) + ")";
    } else if (WIFSIGNALED(status)) {
        result.why = "the OpenGL driver gave no answer within " + std::to_string(timeoutMs) + " ms";
    } else {
        // The child exited by itself without a report, for example because a library called exit.
        result.why = "the OpenGL probe ended without an answer (exit status " +
                     std::to_string(WEXITSTATUS(status)) + ")";
    }
    return result;
}

// Looks for the names anywhere in the string, case included, because drivers add details around
// them: "llvmpipe (256 bits)" matches.
bool RendererIsSoftware(const std::string& renderer) {
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}

} // namespace vorla::host
