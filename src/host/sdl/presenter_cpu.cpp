// The CPU presenter: a 256-entry lookup into a streaming ARGB8888 texture of the SDL renderer. A
// palette change re-colours the whole frame; drawn rows alone re-colour only themselves.
#include "host/sdl/presenter.h"
#include "host/sdl/recolour.h"

namespace vorla::host {
namespace {

class CpuPresenter final : public Presenter {
  public:
    CpuPresenter(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height)
        : renderer_(renderer), texture_(texture), width_(width), height_(height) {}
    ~CpuPresenter() override {
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }

    const char* Name() const override { return "cpu"; }

    void Present(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        if (view.indices && view.width == width_ && view.height == height_) {
            int first = changes.firstRow, last = changes.lastRow;
            if (changes.palette || !primed_) {
                BuildArgbTable(view.systemPalette, table_);
                first = 0;
                last = height_;
                primed_ = true;
                ++stats_.paletteUploads;
            }
            if (first < last) Recolour(view, first, last);
        }
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        ++stats_.frames;
    }

  private:
    void Recolour(const emu::ScreenView& view, int first, int last) {
        const SDL_Rect rows{0, first, width_, last - first};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) return;
        RecolourRows(view.indices, view.width, width_, first, last, table_, static_cast<uint8_t*>(pixels),
                     pitch);
        SDL_UnlockTexture(texture_);
        stats_.rowsUploaded += last - first;
        stats_.bytesUploaded += 4LL * width_ * (last - first);
    }

    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int width_;
    int height_;
    bool primed_ = false;
    uint32_t table_[256] = {};
};

} // namespace

std::unique_ptr<Presenter> CreateCpuPresenter(SDL_Window* window, int width, int height, bool software,
                                              std::string* why) {
    // The renderer must not reach for OpenGL on a window that was made without it.
    if (software || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        *why = SDL_GetError();
        return nullptr;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        *why = SDL_GetError();
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    return std::make_unique<CpuPresenter>(renderer, texture, width, height);
}

} // namespace vorla::host
