#include "tools/render_loop.h"

#include "platform/win32.h"
#ifndef VORLA_RENDER_PPM_ONLY
#include "tools/gif_writer.h"
#endif
#include "tools/image_writer.h"
#include "output/output_file.h"
#include "tools/render_capture.h"
#include "tools/render_memory.h"
#include "tools/render_run.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace vorla::render {
namespace {

#ifndef VORLA_RENDER_PPM_ONLY
// Frame j of a recording (j = 1 ... S*F) is taken after the timer message at virtual time
// j * 1000 / F ms, that is message floor(j * 1000 / (F * M)); it is shown until frame j + 1.
struct GifRecording {
    explicit GifRecording(const std::string& path) : file(path) {}
    output::OutputFile file;
    GifWriter writer;
    uint64_t frames = 0;
    uint64_t next = 1;
    uint32_t fps = 0;
    uint32_t msPerTimer = 0;

    uint64_t MessageOfFrame(uint64_t j) const { return j * 1000u / (uint64_t{fps} * msPerTimer); }
    int DelayOfFrame(uint64_t j) const {
        auto at = [this](uint64_t i) { return (i * 100u + fps / 2) / fps; };
        return static_cast<int>(at(j) - at(j - 1));
    }
    void TakeFramesAfter(uint64_t message) {
        while (next <= frames && MessageOfFrame(next) <= message) {
            const ScreenView view = ViewScreen();
            const std::vector<uint8_t> palette = CaptureSystemPalette();
            errno = 0;
            if (!writer.AddFrame(IndexedFrame{view.indices, palette.data()}, DelayOfFrame(next)))
                file.Fail(errno, writer.LastError());
            ++next;
        }
    }
};

#else
// Without giflib there is no recording; RunRender refuses --gif before it starts.
struct GifRecording {
    output::OutputFile file;
    void TakeFramesAfter(uint64_t) {}
};
#endif

std::unique_ptr<output::OutputFile> OutputFor(const std::string& path) {
    return path.empty() ? nullptr : std::make_unique<output::OutputFile>(path);
}

} // namespace

void RunRender(const RenderOptions& options) {
    // Every output gets its temporary file before the render, so a path that cannot be written
    // ends the run at once; none replaces its final name before all are complete.
    std::unique_ptr<output::OutputFile> out = OutputFor(options.out);
    std::unique_ptr<output::OutputFile> indices = OutputFor(options.dumpIndices);
    std::unique_ptr<output::OutputFile> palette = OutputFor(options.dumpPalette);

    std::unique_ptr<GifRecording> gif;
#ifndef VORLA_RENDER_PPM_ONLY
    if (!options.gif.empty()) {
        gif = std::make_unique<GifRecording>(options.gif);
        gif->frames = uint64_t{options.seconds} * options.fps;
        gif->fps = options.fps;
        gif->msPerTimer = options.msPerTimer;
        errno = 0;
        if (!gif->writer.Open(gif->file.DuplicateDescriptor(), options.width, options.height))
            gif->file.Fail(errno, gif->writer.LastError());
    }
#endif

    const std::string size = RenderSize(options);
    const uint64_t pixels = RenderPixels(options);
    HWND window = nullptr;
    NeedingMemory("the " + size + " display", DisplayBytes(options), [&] {
        window = RunRenderMessages(options, [&](uint64_t k) {
            if (gif)
                NeedingMemory("a " + size + " frame of the GIF", pixels, [&] { gif->TakeFramesAfter(k); });
        });
    });

#ifndef VORLA_RENDER_PPM_ONLY
    if (gif) {
        errno = 0;
        if (!gif->writer.Close()) gif->file.Fail(errno, gif->writer.LastError());
        gif->file.Finish();
    }
#endif
    if (out)
        NeedingMemory("the " + size + " picture", pixels * RgbBytesPerPixel,
                      [&] { WriteImage(*out, CaptureFrame()); });
    if (indices)
        NeedingMemory("the " + size + " colour values", pixels,
                      [&] { WriteBytes(*indices, CaptureColourValues()); });
    if (palette) WriteBytes(*palette, CaptureAnimatedEntries());
    for (output::OutputFile* file : {out.get(), indices.get(), palette.get(), gif ? &gif->file : nullptr})
        if (file) file->Commit();

    EndRenderRun(window);
}

} // namespace vorla::render
