// vorla-render: renders the saver headless on a virtual clock, to a PNG or PPM picture, raw dumps
// of the colour values and the animated entries, or an animated GIF.
#include "tools/render_loop.h"
#include "tools/render_options.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    using namespace vorla::render;
    RenderOptions options;
    try {
        options = ParseRenderOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vorla-render: %s\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(RenderUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(vorla::cli::VersionText("vorla-render").c_str(), stdout);
        return 0;
    }
    try {
        RunRender(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorla-render: %s\n", error.what());
        return 2;
    }
    return 0;
}
