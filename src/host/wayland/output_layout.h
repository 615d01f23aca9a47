// Where the saver's one picture lies on a Wayland compositor's outputs: the emulated display is the
// union of the covered outputs' logical rectangles in pixels of the largest output scale, so that no
// output shows it magnified; each output's surface shows its slice of it. Plain arithmetic on what
// the compositor announced, so that it is tested without a compositor.
#pragma once

#include "platform/emu/gdi.h"

#include <optional>
#include <string>
#include <vector>

namespace vorla::host::wayland {

// One output as the compositor described it (wl_output and xdg-output), in announce order.
struct OutputInfo {
    std::string name; // "HEADLESS-2", "DP-1"; empty when the compositor gave none
    int x = 0;        // the logical rectangle in the compositor's global space
    int y = 0;
    int width = 0;
    int height = 0;
    int scale = 1; // wl_output's integer buffer scale
    // The current mode's size as the output is turned (0 when unknown): its real pixels, which may
    // be as many as the logical units at any scale (mutter's own layout at scale 2 is so).
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool operator==(const OutputInfo&) const = default;
};

// One covered output's place in the picture.
struct OutputSlice {
    int output = 0; // index into the outputs given
    // The slice of the emulated display it shows, in display pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // How the surface shows a buffer of width x height: with this buffer scale (the output's own,
    // equal to the picture's), or scaled to the surface's size through a viewport.
    int bufferScale = 1;
    bool viewport = false;
    // The surface's size in the compositor's units: the output's logical size, until the compositor
    // configures the surface to another.
    int logicalWidth = 0;
    int logicalHeight = 0;
    bool operator==(const OutputSlice&) const = default;
};

struct PictureLayout {
    int width = 0; // the emulated display
    int height = 0;
    int scale = 1;   // display pixels per logical unit
    int originX = 0; // the union's top-left corner in the global space
    int originY = 0;
    std::vector<OutputSlice> slices;
    // Outputs left out because the picture would pass the display's size limit (empty when none).
    std::vector<int> leftOut;
    bool operator==(const PictureLayout&) const = default;
};

// Display pixels per logical unit on an output: the whole number of its pixels per unit (rounded
// up), where its mode is known, else its buffer scale.
int PixelsPerUnit(const OutputInfo& output);

// Which outputs --monitor picks: the whole list for "" (every output), the one of that index in
// announce order for a number ("0" is the first), else the one of that name. nullopt, and *why,
// when there is no such output.
std::optional<std::vector<int>> ChooseOutputs(const std::vector<OutputInfo>& outputs,
                                              const std::string& monitor, std::string* why);
// What --monitor means once it chose: a number picks its output once, which is followed by its name
// from then on (an output unplugged before it does not move the saver to the next); a name or ""
// stays as it is.
std::string FollowedMonitor(const std::string& monitor, const std::vector<OutputInfo>& outputs,
                            const std::vector<int>& chosen);

// The picture over the chosen outputs (indices into outputs, in announce order). An output that
// would make a side pass maxSide (in display pixels) is left out, keeping those that fit from the
// first; with no viewporter every slice takes the picture's scale as its buffer scale, which makes
// the compositor shrink it on an output of a smaller scale. With oneSurface (a compositor that
// shows every window over all its outputs, as a kiosk does) the picture is one slice, shown on the
// first output's surface.
PictureLayout LayOutPicture(const std::vector<OutputInfo>& outputs, const std::vector<int>& chosen,
                            int maxSide, bool haveViewporter, bool oneSurface = false);

// Whether a surface the compositor configured to width x height (its units) is stretched over the
// whole picture rather than its own output: a kiosk places every window over all outputs.
bool ConfiguredOverThePicture(const PictureLayout& layout, int width, int height);

// A pointer position on an output's surface (surface-local, the compositor's units) as a display
// pixel of the picture, so that one threshold measures motion on every output alike.
struct DisplayPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DisplayPoint&) const = default;
};
DisplayPoint PointerOnPicture(const OutputSlice& slice, double surfaceX, double surfaceY);

// What a change of the compositor's outputs means for a running saver: nothing (the picture would be
// the same), a restart at the new layout, or an end (no chosen output is left; *why says so).
enum class OutputChange { Keep, Restart, End };
OutputChange DecideOutputChange(const PictureLayout& running, const std::vector<OutputInfo>& runningOutputs,
                                const std::vector<OutputInfo>& outputs, const std::string& monitor,
                                int maxSide, bool haveViewporter, std::string* why, bool oneSurface = false);

// The one line that says which outputs the size limit left out.
std::string LeftOutMessage(const std::vector<OutputInfo>& outputs, const PictureLayout& layout, int maxSide);

// What changed on the display, merged: emu::MergeChanges (platform/emu/gdi.h).
// The rows of a slice [sliceTop, sliceTop + sliceHeight) that changes touches, relative to the slice:
// all of them for a palette change; first >= last when none.
struct RowSpan {
    int first = 0;
    int last = 0;
    bool operator==(const RowSpan&) const = default;
};
RowSpan SliceRows(const emu::ScreenChanges& changes, int sliceTop, int sliceHeight);

} // namespace vorla::host::wayland
