// vorla-render: renders the saver headless on a virtual clock, to a PNG or PPM picture, raw dumps
// of the colour values and the animated entries, or an animated GIF.
#include "output/output_file.h"
#include "tools/image_writer.h"
#include "tools/render_loop.h"
#include "tools/render_options.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv) {
    using namespace vorla::render;
    RenderOptions options;
    try {
        options = ParseRenderOptions(argc, argv, WrittenFormats);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vorla-render: %s\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(RenderUsage(WrittenFormats).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(vorla::command_line::VersionText("vorla-render").c_str(), stdout);
        return 0;
    }
    // Over a file size limit a write fails (and says so) rather than the process being killed, and
    // an interrupted run leaves no temporary files behind.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    vorla::output::RemoveTemporariesOnSignals();
    try {
        RunRender(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vorla-render: not enough memory for a %dx%d render\n", options.width,
                     options.height);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorla-render: %s\n", error.what());
        return 2;
    }
    return 0;
}
