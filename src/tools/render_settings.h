// The settings a render runs with: the user's, or with --defaults the default values whatever the
// file holds, and the --set overrides on top. They are given to the profile service as overrides for
// this process, so the saver's start-up reads them as it reads the real file, and no file is written.
#pragma once

#include "tools/render_options.h"

namespace vorla::render {

void ApplyRenderSettings(const RenderOptions& options);

} // namespace vorla::render
