#include "host/wayland/picture_buffers.h"

#include "present/recolour.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace vorla::host {
namespace {

constexpr int BytesPerPixel = 4;
// Two pictures take turns while the compositor shows one; a third is made only when a surface keeps
// an older one (a covered output gets no frame, so it does not let go of its buffer).
constexpr size_t MostPictures = 3;

const emu::ScreenChanges Everything{true, 0, 0};

} // namespace

bool PictureBuffers::Picture::Held() const {
    return std::any_of(views.begin(), views.end(), [](const View& v) { return v.held; });
}

PictureBuffers::PictureBuffers(wl_shm* shm, int width, int height, const std::vector<OutputSlice>& slices)
    : shm_(shm), width_(width), height_(height), slices_(slices),
      // One row more than the picture: the compositor wants a buffer's every row a whole stride
      // long within the pool, the last one of a slice on the right too.
      bytes_(static_cast<size_t>(width) * BytesPerPixel * (height + 1)) {
    AddPicture() && AddPicture();
}

PictureBuffers::~PictureBuffers() {
    for (const auto& p : pictures_) {
        for (View& v : p->views)
            if (v.buffer) wl_buffer_destroy(v.buffer);
        if (p->pixels) munmap(p->pixels, bytes_);
    }
}

// Each picture in a shared-memory file of its own, XRGB8888 (every compositor takes it): the
// re-colouring kernels' 0xAARRGGBB words are that format's pixels. A pool's size is a 32-bit count,
// and one picture of the largest display (16384 x 16384) fills 2^30 bytes: two in one pool would
// pass it.
bool PictureBuffers::AddPicture() {
    const int fd = memfd_create("vorla-picture", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
        error_ = std::string("cannot make shared memory for the picture (") + std::strerror(errno) + ")";
        if (fd >= 0) close(fd);
        return false;
    }
    void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        error_ = std::string("cannot map the picture's shared memory (") + std::strerror(errno) + ")";
        close(fd);
        return false;
    }
    auto picture = std::make_unique<Picture>();
    picture->pixels = static_cast<uint8_t*>(memory);
    picture->stale = Everything;
    // The buffers keep the pool's memory for the compositor; the pool itself may go at once.
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes_));
    close(fd);
    static const wl_buffer_listener listener{OnRelease};
    const int stride = width_ * BytesPerPixel;
    for (const OutputSlice& s : slices_) {
        const int32_t offset = s.y * stride + s.x * BytesPerPixel;
        View view;
        view.buffer = wl_shm_pool_create_buffer(pool, offset, s.width, s.height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(view.buffer, &listener, this);
        picture->views.push_back(view);
    }
    wl_shm_pool_destroy(pool);
    pictures_.push_back(std::move(picture));
    return true;
}

void PictureBuffers::NoteChanges(const emu::ScreenChanges& changes) {
    if (!changes.any()) return;
    for (const auto& p : pictures_) MergeChanges(p->stale, changes);
}

int PictureBuffers::Prepare(const emu::ScreenView& view, const uint32_t table[256]) {
    if (!view.indices || view.width != width_ || view.height != height_) return -1;
    // The free picture with the least to re-colour: the one last shown, where the compositor let
    // go of it at once.
    int chosen = -1;
    long fewest = 0;
    for (size_t i = 0; i < pictures_.size(); ++i) {
        if (pictures_[i]->Held()) continue;
        const RowSpan rows = SliceRows(pictures_[i]->stale, 0, height_);
        const long count = rows.last - rows.first;
        if (chosen < 0 || count < fewest) {
            chosen = static_cast<int>(i);
            fewest = count;
        }
    }
    if (chosen < 0) {
        if (pictures_.size() >= MostPictures || !AddPicture()) return -1;
        chosen = static_cast<int>(pictures_.size()) - 1;
    }
    Picture& p = *pictures_[chosen];
    const RowSpan rows = SliceRows(p.stale, 0, height_);
    if (rows.first < rows.last) {
        const int stride = width_ * BytesPerPixel;
        const auto start = std::chrono::steady_clock::now();
        RecolourRows(view.indices, view.width, width_, rows.first, rows.last, table,
                     p.pixels + static_cast<long>(rows.first) * stride, stride);
        if (rows.last - rows.first == height_) {
            counts_.wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++counts_.wholeFrames;
        }
        counts_.rows += rows.last - rows.first;
        counts_.bytes += static_cast<long long>(stride) * (rows.last - rows.first);
    }
    p.stale = emu::ScreenChanges{};
    return chosen;
}

void PictureBuffers::OnRelease(void* data, wl_buffer* buffer) {
    auto* self = static_cast<PictureBuffers*>(data);
    for (const auto& p : self->pictures_)
        for (View& v : p->views)
            if (v.buffer == buffer) v.held = false;
}

} // namespace vorla::host
