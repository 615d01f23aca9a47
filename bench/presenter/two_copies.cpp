// What a frame costs at the least, measured on the machine and X server of a benchmark run: the two
// copies every CPU-presented frame needs, one memcpy of the 32-bit frame into memory and one
// XShmPutImage of it (the server's copy into its framebuffer). And a window to cover the saver with.
//
//   bench_two_copies copies SERVER_PID [FRAMES [PACE_MS]]
//     On $DISPLAY, with a full-screen window: prints "memcpy_ms M put_server_ms P paced_memcpy_ms PM
//     paced_put_server_ms PP pace_ms T put_client_ms C size WxH llc_bytes L ring_frames R"
//     M: one memcpy of the frame from a cold source to a cold destination (rings of buffers each
//        larger than twice the last-level cache, so neither is in any cache), this thread's CPU;
//     P: the X server's CPU (all threads of SERVER_PID) per put of the whole frame from a shared-memory
//        image, with the round trip that waits for it (as a presenter does before rewriting the image),
//        FRAMES puts back to back;
//     PM, PP: the same two copies at a presenter's pace, a frame every PACE_MS (default 0: not run,
//        PM and PP are M and P), the memcpy from a cold source into the shared image;
//     C: this process's CPU per put (the request and the round trip).
//   bench_two_copies cover
//     Maps a full-screen override-redirect window above everything and keeps it there until killed
//     (prints "covering" once it is mapped).
#include "process_cpu.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double OwnCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long LastLevelCacheBytes() {
    for (int index = 4; index >= 0; --index) {
        const std::string path = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            long size = 0;
            char unit = 0;
            const int got = std::fscanf(f, "%ld%c", &size, &unit);
            std::fclose(f);
            if (got >= 1 && size > 0) return unit == 'M' ? size << 20 : unit == 'K' ? size << 10 : size;
        }
    }
    const long fromLibrary = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return fromLibrary > 0 ? fromLibrary : 64L << 20;
}

Window FullScreenWindow(Display* display) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                        static_cast<unsigned>(DisplayWidth(display, screen)),
                                        static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(display, window, "bench_two_copies");
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

int Copies(Display* display, long serverPid, int frames, int paceMs) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const long llc = LastLevelCacheBytes();
    // Sources and destinations each larger than twice the cache: a buffer comes round again only after
    // the cache has been filled with others.
    const int ring = std::max<int>(3, static_cast<int>((2 * llc + static_cast<long>(bytes) - 1) / static_cast<long>(bytes)) + 1);
    std::vector<std::vector<uint8_t>> sources(ring), targets(ring);
    for (int i = 0; i < ring; ++i) {
        sources[i].assign(bytes, static_cast<uint8_t>(i)); // every page touched before it is timed
        targets[i].assign(bytes, 0);
    }
    const int copies = std::max(3 * ring, 24);
    const double copyStart = ThreadSeconds();
    for (int i = 0; i < copies; ++i) std::memcpy(targets[i % ring].data(), sources[(i * 7 + 3) % ring].data(), bytes);
    const double memcpyMs = 1000 * (ThreadSeconds() - copyStart) / copies;

    const Window window = FullScreenWindow(display);
    if (!XShmQueryExtension(display)) {
        std::fprintf(stderr, "bench_two_copies: the X server has no shared memory extension\n");
        return 1;
    }
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                    &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "bench_two_copies: no 32-bit shared image of the screen's visual\n");
        return 1;
    }
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    if (segment.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &segment)) {
        std::fprintf(stderr, "bench_two_copies: cannot share memory with the X server\n");
        return 1;
    }
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    GC gc = XCreateGC(display, window, 0, nullptr);
    // Two ways: back to back (the server's caches stay warm: the least a put can cost), and at a
    // presenter's pace (a new frame every paceMs: the source comes from memory, the server wakes for
    // it, as it does for the saver), where this process also times its copy of each frame into the
    // image, from a cold source. The server is idle while this process writes the image, so its CPU
    // over a whole loop is the puts' (read once around it: the kernel brings a running thread's
    // account up to date only now and then).
    const size_t imageBytes = std::min(bytes, static_cast<size_t>(image->bytes_per_line) * height);
    auto puts = [&](int count, int pace, double* clientMs, double* copyMs) {
        double client = 0, copy = 0;
        const double serverStart = ProcessCpuSeconds(serverPid);
        for (int i = 0; i < count; ++i) {
            if (pace > 0) usleep(static_cast<useconds_t>(pace * 1000));
            const double t0 = ThreadSeconds();
            std::memcpy(image->data, sources[(i * 7 + 3) % ring].data(), imageBytes);
            copy += ThreadSeconds() - t0;
            const double c0 = OwnCpuSeconds();
            XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), False);
            XSync(display, False);
            client += OwnCpuSeconds() - c0;
        }
        const double server = ProcessCpuSeconds(serverPid) - serverStart;
        *clientMs = 1000 * client / count;
        *copyMs = 1000 * copy / count;
        return 1000 * server / count;
    };
    double clientMs = 0, copyMs = 0, pacedClientMs = 0, pacedCopyMs = 0;
    const double putMs = puts(frames, 0, &clientMs, &copyMs);
    const double pacedPutMs = paceMs > 0 ? puts(std::max(20, frames / 3), paceMs, &pacedClientMs, &pacedCopyMs) : putMs;
    if (paceMs == 0) pacedCopyMs = memcpyMs;
    std::printf("memcpy_ms %.3f put_server_ms %.3f paced_memcpy_ms %.3f paced_put_server_ms %.3f pace_ms %d "
                "put_client_ms %.3f size %dx%d llc_bytes %ld ring_frames %d\n",
                memcpyMs, putMs, pacedCopyMs, pacedPutMs, paceMs, clientMs, width, height, llc, ring);
    XShmDetach(display, &segment);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}

volatile std::sig_atomic_t stopping = 0;

int Cover(Display* display) {
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    const Window window = FullScreenWindow(display);
    std::printf("covering\n");
    std::fflush(stdout);
    while (!stopping) {
        XRaiseWindow(display, window); // above whatever maps later
        XSync(display, False);
        usleep(100000);
    }
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--help" || mode.empty() || (mode != "copies" && mode != "cover") || (mode == "copies" && argc < 3)) {
        std::fprintf(mode == "--help" ? stdout : stderr,
                     "usage: bench_two_copies copies SERVER_PID [FRAMES [PACE_MS]] | bench_two_copies cover\n");
        return mode == "--help" ? 0 : 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_two_copies: cannot open the display\n");
        return 1;
    }
    if (mode == "cover") return Cover(display);
    const long pid = std::strtol(argv[2], nullptr, 10);
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    if (ProcessCpuSeconds(pid) < 0) {
        std::fprintf(stderr, "bench_two_copies: no process %ld to measure\n", pid);
        return 1;
    }
    const int paceMs = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    return Copies(display, pid, frames, paceMs);
}
