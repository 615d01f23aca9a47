// An animated GIF of 8-bit indexed frames, each with its own colour table, looping forever.
#pragma once

#include <cstdint>
#include <vector>

struct GifFileType;

namespace vorla::render {

struct IndexedFrame {
    const uint8_t* indices = nullptr; // width * height palette indices
    const uint8_t* palette = nullptr; // 256 * 3 bytes r,g,b
};

class GifWriter {
  public:
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    // Starts the recording on descriptor fd, which the writer owns from now on (and closes).
    bool Open(int fd, int width, int height);
    // Adds a frame shown for delayCs hundredths of a second. When its colours are those of the
    // previous frame only the rectangle of changed pixels is stored; otherwise the whole frame.
    bool AddFrame(const IndexedFrame& frame, int delayCs);
    bool Close();
    // What went wrong in the last call that failed, in giflib's words.
    const char* LastError() const;

  private:
    bool PutRect(const IndexedFrame& frame, int left, int top, int width, int height, int delayCs);

    bool Failed(int error) {
        error_ = error;
        return false;
    }

    GifFileType* gif_ = nullptr;
    int error_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> shownIndices_;
    std::vector<uint8_t> shownPalette_;
};

} // namespace vorla::render
