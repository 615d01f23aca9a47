#include "tools/render_loop.h"

#include "platform/win32.h"
#include "tools/gif_writer.h"
#include "tools/image_writer.h"
#include "tools/render_capture.h"
#include "tools/render_run.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vorla::render {
namespace {

// Frame j of a recording (j = 1 ... S*F) is taken after the timer message at virtual time
// j * 1000 / F ms, that is message floor(j * 1000 / (F * M)); it is shown until frame j + 1.
struct GifRecording {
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
            if (!writer.AddFrame(IndexedFrame{view.indices, palette.data()}, DelayOfFrame(next)))
                throw std::runtime_error("cannot write the GIF");
            ++next;
        }
    }
};

void CheckWritable(const std::string& path) {
    if (path.empty()) return;
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) throw std::runtime_error("cannot write " + path);
    std::fclose(file);
}

} // namespace

void RunRender(const RenderOptions& options) {
    for (const std::string* path : {&options.out, &options.dumpIndices, &options.dumpPalette})
        CheckWritable(*path);

    std::unique_ptr<GifRecording> gif;
    if (!options.gif.empty()) {
        gif = std::make_unique<GifRecording>();
        gif->frames = uint64_t{options.seconds} * options.fps;
        gif->fps = options.fps;
        gif->msPerTimer = options.msPerTimer;
        if (!gif->writer.Open(options.gif, options.width, options.height))
            throw std::runtime_error("cannot write " + options.gif);
    }

    HWND window = RunRenderMessages(options, [&gif](uint64_t k) {
        if (gif) gif->TakeFramesAfter(k);
    });

    if (gif && !gif->writer.Close()) throw std::runtime_error("cannot write " + options.gif);
    if (!options.out.empty() && !WriteImage(options.out, CaptureFrame()))
        throw std::runtime_error("cannot write " + options.out);
    if (!options.dumpIndices.empty() && !WriteBytes(options.dumpIndices, CaptureColourValues()))
        throw std::runtime_error("cannot write " + options.dumpIndices);
    if (!options.dumpPalette.empty() && !WriteBytes(options.dumpPalette, CaptureAnimatedEntries()))
        throw std::runtime_error("cannot write " + options.dumpPalette);

    EndRenderRun(window);
}

} // namespace vorla::render
