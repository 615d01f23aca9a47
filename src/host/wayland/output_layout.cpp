/*
 * Works out which of the announced outputs to cover and which part of one shared picture each
 * shows. ChooseOutputs filters the list, and LayOutPicture turns the result into pixel rectangles
 * by way of the union box and the largest scale. DecideOutputChange runs both again on a new list
 * and compares the result with the running layout. Outputs travel as indices, which mean something
 * only together with the list they were made from.
 */
#include "host/wayland/output_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vorla::host::wayland {
namespace {

// Four digits at most keep strtoul far from overflow; "12345" is therefore taken as an output
// name. isdigit needs the unsigned char, being undefined for other negative values.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string NamesOf(const std::vector<OutputInfo>& outputs) {
    std::string names;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (!names.empty()) names += ", ";
        names += std::to_string(i) + (outputs[i].name.empty() ? "" : " " + outputs[i].name);
    }
    return names;
}

// In 64 bits: the compositor's coordinates are 32-bit, and an edge (x + width) may not be.
struct Box {
    long long left = 0, top = 0, right = 0, bottom = 0;
};

Box UnionOf(const std::vector<OutputInfo>& outputs, const std::vector<int>& which) {
    Box box;
    bool first = true;
    for (int i : which) {
        const OutputInfo& o = outputs[i];
        // The first output seeds the box. Starting from the zero box would pull the global origin
        // into the union: a lone output at x 1920 must give left 1920, not 0.
        if (first) {
            box =
                Box{o.x, o.y, static_cast<long long>(o.x) + o.width, static_cast<long long>(o.y) + o.height};
            first = false;
            continue;
        }
        box.left = std::min<long long>(box.left, o.x);
        box.top = std::min<long long>(box.top, o.y);
        box.right = std::max(box.right, static_cast<long long>(o.x) + o.width);
        box.bottom = std::max(box.bottom, static_cast<long long>(o.y) + o.height);
    }
    return box;
}

int LargestScale(const std::vector<OutputInfo>& outputs, const std::vector<int>& which) {
    int scale = 1;
    for (int i : which) scale = std::max(scale, PixelsPerUnit(outputs[i]));
    return scale;
}

// Measures in display pixels, so one output of a high scale enlarges the whole set: 3840 x 1080
// units at scale 2 need 7680 x 2160.
bool Fits(const std::vector<OutputInfo>& outputs, const std::vector<int>& which, int maxSide) {
    const Box box = UnionOf(outputs, which);
    const long long scale = LargestScale(outputs, which);
    return (box.right - box.left) * scale <= maxSide && (box.bottom - box.top) * scale <= maxSide;
}

} // namespace

int PixelsPerUnit(const OutputInfo& output) {
    if (output.pixelWidth <= 0 || output.width <= 0) return std::max(1, output.scale);
    // Adding units - 1 rounds up: 2880 pixels over 1920 units give 4799 / 1920 = 2. The sum is
    // taken in 64 bits so that it cannot overflow.
    const long long units = output.width;
    return static_cast<int>(std::max(1LL, (output.pixelWidth + units - 1) / units));
}

std::optional<std::vector<int>> ChooseOutputs(const std::vector<OutputInfo>& outputs,
                                              const std::string& monitor, std::string* why) {
    std::vector<int> usable;
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].width > 0 && outputs[i].height > 0) usable.push_back(static_cast<int>(i));
    if (usable.empty()) {
        *why = "the compositor announced no output with an area";
        return std::nullopt;
    }
    if (monitor.empty()) return usable;
    // A short number is tried as an index only, never as a name. The index counts outputs without
    // an area too, though these cannot be picked.
    if (AllDigits(monitor)) {
        const size_t index = std::strtoul(monitor.c_str(), nullptr, 10);
        if (index < outputs.size() && outputs[index].width > 0 && outputs[index].height > 0)
            return std::vector<int>{static_cast<int>(index)};
    } else {
        for (size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].name == monitor && outputs[i].width > 0 && outputs[i].height > 0)
                return std::vector<int>{static_cast<int>(i)};
    }
    *why = "--monitor " + monitor + ": no such output; the compositor has " + NamesOf(outputs);
    return std::nullopt;
}

std::string FollowedMonitor(const std::string& monitor, const std::vector<OutputInfo>& outputs,
                            const std::vector<int>& chosen) {
    if (!AllDigits(monitor) || chosen.size() != 1 || outputs[chosen[0]].name.empty()) return monitor;
    return outputs[chosen[0]].name;
}

PictureLayout LayOutPicture(const std::vector<OutputInfo>& outputs, const std::vector<int>& chosen,
                            int maxSide, bool haveViewporter, bool oneSurface) {
    PictureLayout layout;
    std::vector<int> kept;
    // An output that breaks the limit is taken out again and the later ones are still tried. With
    // maxSide 4096, three 1920-wide outputs side by side at scale 1 keep two (3840); the third
    // would make 5760. If none fits, the layout has no slices.
    for (int i : chosen) {
        kept.push_back(i);
        if (!Fits(outputs, kept, maxSide)) {
            kept.pop_back();
            layout.leftOut.push_back(i);
        }
    }
    if (kept.empty()) return layout;
    const Box box = UnionOf(outputs, kept);
    layout.scale = LargestScale(outputs, kept);
    layout.originX = box.left;
    layout.originY = box.top;
    layout.width = (box.right - box.left) * layout.scale;
    layout.height = (box.bottom - box.top) * layout.scale;
    for (int i : kept) {
        const OutputInfo& o = outputs[i];
        OutputSlice slice;
        slice.output = i;
        // Outputs may lie at negative coordinates, so positions count from the box's corner: with
        // box.left -1920 and scale 2, an output at x 0 starts at 3840. Fits has already bounded
        // these products by maxSide.
        slice.x = (o.x - box.left) * layout.scale;
        slice.y = (o.y - box.top) * layout.scale;
        slice.width = o.width * layout.scale;
        slice.height = o.height * layout.scale;
        slice.logicalWidth = o.width;
        slice.logicalHeight = o.height;
        // An output of scale 1 beside one of scale 2 gets a slice twice its logical size, which
        // the viewport shrinks. The buffer scale is then 1, so that only the viewport does the
        // scaling.
        slice.viewport = haveViewporter && PixelsPerUnit(o) < layout.scale;
        slice.bufferScale = slice.viewport ? 1 : layout.scale;
        layout.slices.push_back(slice);
    }
    // The single slice takes the union's logical size. The divisions are exact, since both sides
    // were multiplied by the scale above.
    if (oneSurface && layout.slices.size() > 1) {
        const int first = layout.slices.front().output;
        layout.slices = {OutputSlice{first, 0, 0, layout.width, layout.height, layout.scale, false,
                                     layout.width / layout.scale, layout.height / layout.scale}};
    }
    return layout;
}

bool ConfiguredOverThePicture(const PictureLayout& layout, int width, int height) {
    return layout.slices.size() > 1 && width == layout.width / layout.scale &&
           height == layout.height / layout.scale;
}

DisplayPoint PointerOnPicture(const OutputSlice& slice, double surfaceX, double surfaceY) {
    // For a slice at x 3840 with two pixels per unit, surfaceX 10.6 gives 3840 + floor(21.2) =
    // 3861. The floor keeps positions left of the surface negative instead of folding them onto 0.
    const double across = static_cast<double>(slice.width) / std::max(1, slice.logicalWidth);
    const double down = static_cast<double>(slice.height) / std::max(1, slice.logicalHeight);
    return DisplayPoint{slice.x + static_cast<int>(std::floor(surfaceX * across)),
                        slice.y + static_cast<int>(std::floor(surfaceY * down))};
}

OutputChange DecideOutputChange(const PictureLayout& running, const std::vector<OutputInfo>& runningOutputs,
                                const std::vector<OutputInfo>& outputs, const std::string& monitor,
                                int maxSide, bool haveViewporter, std::string* why, bool oneSurface) {
    const std::optional<std::vector<int>> chosen = ChooseOutputs(outputs, monitor, why);
    if (!chosen) return OutputChange::End;
    const PictureLayout next = LayOutPicture(outputs, *chosen, maxSide, haveViewporter, oneSurface);
    if (next.slices.size() != running.slices.size() || next.width != running.width ||
        next.height != running.height || next.scale != running.scale)
        return OutputChange::Restart;
    for (size_t i = 0; i < next.slices.size(); ++i) {
        // Each index is looked up in its own list, so a mere reordering gives Keep, while any
        // difference in a shown output's OutputInfo, even its name, gives Restart. The equal slice
        // counts checked above make the shared index valid.
        const OutputSlice& a = next.slices[i];
        const OutputSlice& b = running.slices[i];
        // The same slices on the same outputs (an output's place in the announce order may change).
        if (outputs[a.output] != runningOutputs[b.output] || a.x != b.x || a.y != b.y || a.width != b.width ||
            a.height != b.height || a.bufferScale != b.bufferScale || a.viewport != b.viewport)
            return OutputChange::Restart;
    }
    return OutputChange::Keep;
}

std::string LeftOutMessage(const std::vector<OutputInfo>& outputs, const PictureLayout& layout, int maxSide) {
    if (layout.leftOut.empty()) return "";
    std::string names;
    for (int i : layout.leftOut) {
        if (!names.empty()) names += ", ";
        names += outputs[i].name.empty() ? "output " + std::to_string(i) : outputs[i].name;
    }
    return "the outputs together would make a picture larger than " + std::to_string(maxSide) +
           " pixels a side; leaving out " + names + " (--monitor picks one)";
}

RowSpan SliceRows(const emu::ScreenChanges& changes, int sliceTop, int sliceHeight) {
    if (changes.palette) return RowSpan{0, sliceHeight};
    // Clips the half-open row range to the slice: rows 100 to 300 against a slice at 200 of height
    // 400 give 0 to 100. A range outside the slice ends with first >= last and becomes the empty
    // span.
    const int first = std::max(changes.firstRow, sliceTop) - sliceTop;
    const int last = std::min(changes.lastRow, sliceTop + sliceHeight) - sliceTop;
    return first < last ? RowSpan{first, last} : RowSpan{};
}

} // namespace vorla::host::wayland
