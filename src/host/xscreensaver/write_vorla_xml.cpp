// Writes vorla.xml, vorla's page in xscreensaver's settings dialog, at build time.
// Usage: write_vorla_xml OUTPUT
#include "host/xscreensaver/vorla_xml.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_vorla_xml OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vorla::host::xscreensaver::VorlaXml();
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_vorla_xml: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
