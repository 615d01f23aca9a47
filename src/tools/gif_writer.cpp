/*
 * Streams an animated GIF through giflib: Open writes the screen header and loop extension,
 * AddFrame compares a frame with copies of the previous one and passes a rectangle to PutRect, and
 * Close ends the file. The copies are replaced only after a frame is written, so they match what a
 * viewer shows. AddFrame needs a successful Open first, because it uses gif_ unchecked.
 */
#include "tools/gif_writer.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vorla::render {

GifWriter::~GifWriter() {
    // A writer dropped without Close still ends its file here, but an error is lost; after Close
    // gif_ is null.
    if (gif_) EGifCloseFile(gif_, nullptr);
}

bool GifWriter::Open(int fd, int width, int height) {
    int error = 0;
    gif_ = EGifOpenFileHandle(fd, &error); // closes fd when the file is closed
    if (!gif_) {
        // giflib takes the descriptor over only on success, so a failed open must close it here.
        close(fd);
        return Failed(error);
    }
    width_ = width;
    height_ = height;
    // Must precede the screen descriptor, which writes the version into the file; extensions need
    // GIF89a.
    EGifSetGifVersion(gif_, true);
    // The application extension that makes viewers loop the animation forever.
    static const GifByteType loop[] = {1, 0, 0};
    const bool ok = EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_ERROR &&
                    EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
                    EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_ERROR &&
                    EGifPutExtensionBlock(gif_, 3, loop) != GIF_ERROR &&
                    EGifPutExtensionTrailer(gif_) != GIF_ERROR;
    return ok || Failed(gif_->Error);
}

const char* GifWriter::LastError() const {
    const char* text = GifErrorString(error_);
    return text ? text : "GIF write failed";
}

bool GifWriter::PutRect(const IndexedFrame& frame, int left, int top, int width, int height, int delayCs) {
    GraphicsControlBlock control{};
    // Each frame stays on show under the next, which lets AddFrame store only a changed rectangle.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return Failed(gif_->Error);

    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {frame.palette[3 * i], frame.palette[3 * i + 1], frame.palette[3 * i + 2]};
    // giflib copies the colours at both steps, so the map can be freed straight after the
    // descriptor.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const bool ok = map && EGifPutImageDesc(gif_, left, top, width, height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok) return Failed(map ? gif_->Error : E_GIF_ERR_NOT_ENOUGH_MEM);
    for (int y = top; y < top + height; ++y) {
        // Rows are cut from the full frame: with width_ 640, y 2 and left 10 the line starts at
        // index 1290.
        auto* line = const_cast<GifPixelType*>(frame.indices + static_cast<size_t>(y) * width_ + left);
        if (EGifPutLine(gif_, line, width) == GIF_ERROR) return Failed(gif_->Error);
    }
    return true;
}

bool GifWriter::AddFrame(const IndexedFrame& frame, int delayCs) {
    const size_t pixels = static_cast<size_t>(width_) * height_;
    const bool sameColours =
        !shownPalette_.empty() && std::memcmp(shownPalette_.data(), frame.palette, shownPalette_.size()) == 0;
    int left = 0, top = 0, right = width_, bottom = height_;
    if (sameColours) {
        // Bounding box of the pixels that differ from what is on show.
        left = width_, top = height_, right = 0, bottom = 0;
        // The box starts inside out, so the first difference sets all sides. Changes at (10,5) and
        // (12,7) give left 10, top 5, right 13, bottom 8: a 3 by 3 rectangle.
        for (int y = 0; y < height_; ++y) {
            const uint8_t* now = frame.indices + static_cast<size_t>(y) * width_;
            const uint8_t* shown = shownIndices_.data() + static_cast<size_t>(y) * width_;
            if (std::memcmp(now, shown, width_) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
            for (int x = 0; x < width_; ++x)
                if (now[x] != shown[x]) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        }
        // The frame must still be written to carry its delay, and an image needs some area.
        if (right <= left) left = 0, top = 0, right = 1, bottom = 1; // nothing changed: one pixel
    }
    if (!PutRect(frame, left, top, right - left, bottom - top, delayCs)) return false;
    shownIndices_.assign(frame.indices, frame.indices + pixels);
    shownPalette_.assign(frame.palette, frame.palette + 256 * 3);
    return true;
}

bool GifWriter::Close() {
    if (!gif_) return false;
    int error = 0;
    const bool ok = EGifCloseFile(gif_, &error) != GIF_ERROR;
    // Cleared even when closing fails, so the destructor cannot close the file twice.
    gif_ = nullptr;
    return ok || Failed(error);
}

} // namespace vorla::render
