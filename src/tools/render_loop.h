// The deterministic rendering run: the saver's start-up at T0, then N timer messages at T0 + k*M.
#pragma once

#include "tools/render_options.h"

namespace vorla::render {

// Renders and writes every output that the options ask for. Throws std::runtime_error with a
// one-line message when an output cannot be written.
void RunRender(const RenderOptions& options);

} // namespace vorla::render
