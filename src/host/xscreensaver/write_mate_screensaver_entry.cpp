// Writes vorla.desktop, Vorla's entry for MATE's screen saver, at build time.
// Usage: write_mate_screensaver_entry OUTPUT HACK_PATH
#include "host/xscreensaver/mate_screensaver_entry.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_mate_screensaver_entry OUTPUT HACK_PATH\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vorla::host::xscreensaver::MateScreensaverEntry(argv[2]);
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_mate_screensaver_entry: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
