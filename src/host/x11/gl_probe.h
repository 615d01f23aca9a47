// Whether OpenGL on an X display would draw in hardware, decided without loading an OpenGL driver
// into the saver: a software rasteriser does the saver's lookup slower than the CPU and holds tens
// of megabytes and a thread per core once loaded, and a driver can refuse a context with an X error
// (indirect rendering) or crash under a memory limit. Two questions, the cheap one first:
// - what the X server and the environment say (one round trip, no OpenGL library touched): without
//   direct rendering (no DRI2, DRI3 or NVIDIA's GLX on the server, or indirect or software rendering
//   forced by the environment) OpenGL can only render in software or through the server;
// - where direct rendering may be had, a short-lived child process makes a context on a connection
//   of its own and reports the renderer; its crash, refusal or silence costs the saver nothing.
// The child's answer is a forecast for the saver, which loads the driver a second time: a "yes"
// counts only where it can be trusted to hold there too (see ProbeGlInChild).
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace vorla::host::x11 {

// Whether display's X server and the environment allow direct rendering at all; *why says why not.
bool DirectRenderingPossible(Display* display, std::string* why);

struct GlProbeResult {
    bool works = false;   // a context was made current, and the saver may expect the same
    std::string renderer; // GL_RENDERER, when it works
    std::string why;      // why not, when it does not
    bool stopped = false; // stopAsked said yes while the child was at work
    long long tookMs = 0; // how long the child took to answer (or to be given up)
};
// Asks a child process (forked: call it while the process has one thread) for an OpenGL context on
// DISPLAY, a frame of width x height drawn with it, and its renderer; gives up on the child after
// timeoutMs, and as soon as stopAsked says yes (asked whenever a signal comes; a signal that came
// before the call counts too). The child keeps nothing of the saver's: it closes every descriptor
// but its report's and dies with the saver.
//
// A yes is not trusted, and counts as no, when the child needed more than half of timeoutMs (a driver
// that slow at the edge of its budget may not make it in the saver) or more than half of the
// process's address-space limit (ulimit -v: the saver's own load of the driver would have little
// room left, and drivers crash rather than fail when an allocation fails).
GlProbeResult ProbeGlInChild(int width, int height, int timeoutMs, const std::function<bool()>& stopAsked);

// The process's address-space limit (ulimit -v) in KiB; 0 when there is none.
long long AddressSpaceLimitKiB();

// Whether an OpenGL renderer string names a software rasteriser.
bool RendererIsSoftware(const std::string& renderer);

} // namespace vorla::host::x11
