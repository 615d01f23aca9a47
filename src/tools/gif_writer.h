// An animated GIF of 8-bit indexed frames, each with its own colour table, looping forever.
#pragma once

#include <cstdint>
#include <string>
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

    bool Open(const std::string& path, int width, int height);
    // Adds a frame shown for delayCs hundredths of a second. When its colours are those of the
    // previous frame only the rectangle of changed pixels is stored; otherwise the whole frame.
    bool AddFrame(const IndexedFrame& frame, int delayCs);
    bool Close();

  private:
    bool PutRect(const IndexedFrame& frame, int left, int top, int width, int height, int delayCs);

    GifFileType* gif_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> shownIndices_;
    std::vector<uint8_t> shownPalette_;
};

} // namespace vorla::render
