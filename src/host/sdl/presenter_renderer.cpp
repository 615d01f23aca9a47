// The renderer presenter: the CPU lookup writes into a streaming ARGB8888 texture of an SDL renderer,
// which copies it into the window. It serves where a window has no framebuffer of its own (Wayland)
// and OpenGL is not to be used for the lookup: SDL's software renderer first, else whichever renderer
// SDL can make for the window.
#include "host/sdl/frame_rate_overlay.h"
#include "host/sdl/sdl_presenters.h"
#include "present/recolour.h"

namespace vorla::host::sdl {
namespace {

// Owns the renderer and the texture. The texture holds finished colours rather than indices, so it
// depends on the palette as well as the rows; the colour table is kept between frames for those
// that change rows only.
class RendererPresenter final : public present::Presenter {
  public:
    RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height, std::string name)
        : renderer_(renderer), texture_(texture), width_(width), height_(height), name_(std::move(name)) {}
    ~RendererPresenter() override {
        // Texture first: destroying a renderer also frees its textures, and the handle would then
        // be stale.
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }

    const char* Name() const override { return name_.c_str(); }

    void Present(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        // Otherwise the texture is left alone and its last picture is shown again.
        if (view.indices && view.width == width_ && view.height == height_) {
            int first = changes.firstRow, last = changes.lastRow;
            // A new palette can alter any pixel, so all rows are converted again whatever the
            // change record says. At 800 x 600 that is 1,920,000 bytes, against the GL presenter's
            // 1 KB.
            if (changes.palette || !primed_) {
                present::BuildArgbTable(view.systemPalette, table_);
                ++stats_.paletteUploads;
                first = 0;
                last = height_;
                primed_ = true;
            }
            const SDL_Rect rows{0, first, width_, last - first};
            void* pixels = nullptr;
            int pitch = 0;
            // A locked texture's rows are write-only: every locked row is written in full.
            if (first < last && SDL_LockTexture(texture_, &rows, &pixels, &pitch) == 0) {
                // The lock returns a pointer to the first locked row, not to row 0 of the texture.
                // So the source is moved on to the same row and the range restarts at 0. The pitch
                // is SDL's and may exceed four bytes a pixel.
                present::RecolourRows(view.indices + static_cast<long>(first) * view.width, view.width,
                                      width_, 0, last - first, table_, static_cast<uint8_t*>(pixels), pitch);
                SDL_UnlockTexture(texture_);
                stats_.rowsUploaded += last - first;
                stats_.bytesUploaded += 4LL * width_ * (last - first);
            }
        }
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        if (!overlay_.empty()) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer_, &w, &h);
            const std::vector<SDL_Rect> rects = OverlayRects(overlay_, h, OverlayScale(h));
            // The first rectangle is the overlay's black backing; the rest, from index 1, are its
            // white dots.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_, &rects[0]);
            SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
            SDL_RenderFillRects(renderer_, rects.data() + 1, static_cast<int>(rects.size()) - 1);
            // SDL_RenderClear fills with the current draw colour, so white left here would show in
            // the next frame's clear.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        }
        SDL_RenderPresent(renderer_);
        ++stats_.frames;
    }

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int width_;
    int height_;
    std::string name_;
    bool primed_ = false;
    // Rebuilt on a palette change or the first matching view.
    uint32_t table_[256] = {};
};

// On success the presenter takes both SDL objects; on failure nothing is left behind and *why says
// which step failed.
std::unique_ptr<present::Presenter> TryRenderer(SDL_Window* window, int width, int height, Uint32 flags,
                                                std::string* why) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer) {
        *why = SDL_GetError();
        return nullptr;
    }
    // Zeroed, so if the query fails the name is null and the fallback names below apply.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        *why = std::string(info.name ? info.name : "SDL's renderer") + " has no " + std::to_string(width) +
               "x" + std::to_string(height) + " streaming texture: " + SDL_GetError();
        // Comes after the message is built, so that SDL_GetError still tells of the texture.
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return std::make_unique<RendererPresenter>(renderer, texture, width, height,
                                               std::string("renderer-") + (info.name ? info.name : "sdl"));
}

} // namespace

std::unique_ptr<present::Presenter> CreateRendererPresenter(SDL_Window* window, int width, int height,
                                                            std::string* why) {
    // Each attempt gets a string of its own, so that the second failure does not overwrite the
    // first and *why can report both.
    std::string software;
    if (auto presenter = TryRenderer(window, width, height, SDL_RENDERER_SOFTWARE, &software))
        return presenter;
    std::string any;
    // Without flags SDL may pick any renderer, an accelerated one included.
    if (auto presenter = TryRenderer(window, width, height, 0, &any)) return presenter;
    *why = "software renderer: " + (software.empty() ? std::string("no reason given") : software) +
           "; other renderers: " + (any.empty() ? std::string("no reason given") : any);
    return nullptr;
}

} // namespace vorla::host::sdl
