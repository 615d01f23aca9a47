// Which presenter draws in the window is found by trying them in turn, on X11 and Wayland alike; a
// presenter that cannot work says why, and when none works every reason is given.
#include "host/sdl/sdl_presenters.h"

#include <cstring>
#include <vector>

namespace vorla::host::sdl {
namespace {

struct Attempt {
    const char* what;
    std::string why;
};

std::string Reason(std::string why) {
    return why.empty() ? "SDL gave no reason" : why;
}

// SDL's own window framebuffer exists on X11 (the shared memory image the server reads); elsewhere
// SDL would build one from a renderer, which the renderer presenter does better.
bool DriverHasWindowSurface() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

} // namespace

std::unique_ptr<present::Presenter> CreatePresenter(SDL_Window* window, int width, int height,
                                                    PresenterWish wish, const std::string& noGlWhy,
                                                    std::string* why) {
    std::vector<Attempt> attempts;
    auto summary = [&](std::unique_ptr<present::Presenter> presenter) {
        why->clear();
        for (const Attempt& a : attempts)
            *why += std::string(why->empty() ? "" : "; ") + a.what + ": " + a.why;
        return presenter;
    };
    const bool windowGl = (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0;
    std::string reason;
    if (wish != PresenterWish::CpuOnly && windowGl) {
        // A software rasteriser does the lookup slower than the CPU, so it waits for the end unless
        // --gl asks for OpenGL.
        const bool anyGl = wish == PresenterWish::OpenGl;
        if (auto presenter = CreateGlPresenter(window, width, height, anyGl, &reason))
            return summary(std::move(presenter));
        attempts.push_back({"OpenGL", Reason(reason)});
    }
    if (DriverHasWindowSurface()) {
        reason.clear();
        if (auto presenter = CreateCpuPresenter(window, width, height, &reason))
            return summary(std::move(presenter));
        attempts.push_back({"window surface", Reason(reason)});
    } else {
        attempts.push_back({"window surface", std::string("SDL's ") + SDL_GetCurrentVideoDriver() +
                                                  " driver gives windows no surface of their own"});
    }
    reason.clear();
    if (auto presenter = CreateRendererPresenter(window, width, height, &reason))
        return summary(std::move(presenter));
    attempts.push_back({"SDL renderer", Reason(reason)});
    if (wish == PresenterWish::CpuOnly) {
        attempts.push_back({"OpenGL", "not tried (--no-gl)"});
    } else if (!windowGl) {
        attempts.push_back({"OpenGL", noGlWhy.empty() ? "the window has no OpenGL" : noGlWhy});
    } else if (wish == PresenterWish::Automatic) {
        reason.clear();
        if (auto presenter = CreateGlPresenter(window, width, height, true, &reason))
            return summary(std::move(presenter));
        attempts.push_back({"OpenGL / OpenGL ES in software", Reason(reason)});
    }
    return summary(nullptr);
}

} // namespace vorla::host::sdl
