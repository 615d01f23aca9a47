// The deterministic run on the virtual clock, shared by vorla-render and the browser's deterministic
// mode: the saver's start-up at T0 on a fresh emulated display of the options' size, the cursor at
// (0, 0), then timer message k (k = 1 ... N) at T0 + k*M.
#pragma once

#include "loop/saver_loop.h"
#include "platform/win32.h"
#include "tools/render_options.h"

#include <cstdint>
#include <functional>

namespace vorla::render {

// Runs the start-up and the N timer messages; afterMessage(k), when given, runs after message k
// (k = 0 after the start-up). The display and the saver window stay up for the caller to capture:
// the result is the window (null when its creation was refused), for EndRenderRun.
HWND RunRenderMessages(const RenderOptions& options, const std::function<void(uint64_t)>& afterMessage);

// The same run in parts, for a caller that must not block for long (the page): the constructor is
// the start-up (message 0), Run delivers timer messages first .. last (from 1, up to the options'
// N) in as many calls as the caller likes.
class RenderRun {
  public:
    explicit RenderRun(const RenderOptions& options);
    void Run(uint64_t first, uint64_t last, const std::function<void(uint64_t)>& afterMessage);
    HWND Window() const { return window_; }

  private:
    RenderOptions options_;
    loop::SaverLoop loop_;
    HWND window_ = nullptr;
};

// Destroys the saver window (the saver tears down) and the display.
void EndRenderRun(HWND window);

} // namespace vorla::render
