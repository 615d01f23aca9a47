// The CPU lookup's pictures in shared memory, for every output at once: each picture holds the
// whole emulated display's pixels, and each output's surface shows its slice of it through a
// wl_buffer of its own over that memory (at the slice's offset, with the picture's stride). So a
// change is re-coloured once, into the picture the surfaces show next, and no output's pixels are
// copied from one buffer to another: with two outputs the saver does what it does on X11 with its one
// image.
#pragma once

#include "host/wayland/output_layout.h"
#include "platform/emu/gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace vorla::host {

// What re-colouring cost, for the stats line.
struct RecolourCounts {
    long long rows = 0;
    long long bytes = 0;
    long wholeFrames = 0; // re-colourings of the whole picture
    double wholeSeconds = 0;
};

class PictureBuffers {
  public:
    // A picture of width x height display pixels, shown in the given slices.
    PictureBuffers(wl_shm* shm, int width, int height, const std::vector<OutputSlice>& slices);
    ~PictureBuffers();
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;

    // Empty when the first picture was made, else why not.
    const std::string& Error() const { return error_; }
    // What changed on the emulated display since the last call.
    void NoteChanges(const emu::ScreenChanges& changes);
    // A picture the compositor holds none of, its stale rows re-coloured from view through table:
    // its index, or -1 when every picture is held (and no other can be made).
    int Prepare(const emu::ScreenView& view, const uint32_t table[256]);
    // Picture p's buffer for slice s, and that a surface attached it (held until its release).
    wl_buffer* Buffer(int p, int s) const { return pictures_[p]->views[s].buffer; }
    void Attached(int p, int s) { pictures_[p]->views[s].held = true; }
    const RecolourCounts& Counts() const { return counts_; }

  private:
    struct View {
        wl_buffer* buffer = nullptr;
        bool held = false; // attached, and not released yet
    };
    struct Picture {
        uint8_t* pixels = nullptr;
        std::vector<View> views; // one per slice
        emu::ScreenChanges stale{}; // what the display changed since this picture was last written
        bool Held() const;
    };

    bool AddPicture();
    static void OnRelease(void* data, wl_buffer* buffer);

    wl_shm* shm_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<OutputSlice> slices_;
    size_t bytes_ = 0;
    std::string error_;
    std::vector<std::unique_ptr<Picture>> pictures_;
    RecolourCounts counts_;
};

} // namespace vorla::host
