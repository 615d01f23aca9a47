// Whether OpenGL on an X display would draw in hardware, decided without loading an OpenGL driver
// into the saver: a software rasteriser does the saver's lookup slower than the CPU and holds tens
// of megabytes and a thread per core once loaded, and a driver can refuse a context with an X error
// (indirect rendering) or crash under a memory limit. Two questions, the cheap one first:
// - what the X server and the environment say (one round trip, no OpenGL library touched): without
//   direct rendering (no DRI2, DRI3 or NVIDIA's GLX on the server, or indirect or software rendering
//   forced by the environment) OpenGL can only render in software or through the server;
// - where direct rendering may be had, a short-lived child process makes a context on a connection
//   of its own and reports the renderer; its crash, refusal or silence costs the saver nothing.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace vorla::host {

// Whether display's X server and the environment allow direct rendering at all; *why says why not.
bool DirectRenderingPossible(Display* display, std::string* why);

struct GlProbeResult {
    bool works = false;   // a context was made current
    std::string renderer; // GL_RENDERER, when it works
    std::string why;      // why not, when it does not
};
// Asks a child process (forked: call it while the process has one thread) for an OpenGL context on
// DISPLAY, a frame of width x height drawn with it, and its renderer; gives up on the child after
// timeoutMs.
GlProbeResult ProbeGlInChild(int width, int height, int timeoutMs);

// Whether an OpenGL renderer string names a software rasteriser.
bool RendererIsSoftware(const std::string& renderer);

} // namespace vorla::host
