// The deterministic rendering run: the saver's start-up at T0, then N timer messages at T0 + k*M.
#pragma once

#include "tools/render_options.h"

namespace vorla::render {

// Renders and writes every output that the options ask for. Throws OutputError, a one-line message
// naming the file and the reason, when an output cannot be written; then no output has replaced
// the file of its name.
void RunRender(const RenderOptions& options);

} // namespace vorla::render
