// The settings a render runs with: the user's (or, with --defaults, none), with the --set overrides
// applied, in a private copy of the settings file, so that the saver's start-up reads them exactly
// as it reads the real file and the user's file is never written.
#pragma once

#include "tools/render_options.h"

#include <string>

namespace vorla::render {

class RenderSettings {
  public:
    RenderSettings() = default;
    RenderSettings(const RenderSettings&) = delete;
    RenderSettings& operator=(const RenderSettings&) = delete;
    ~RenderSettings(); // removes the private copy and points the settings back at the user's

    // Throws std::runtime_error when the private copy cannot be made.
    void Prepare(const RenderOptions& options);

  private:
    std::string directory_;
};

} // namespace vorla::render
