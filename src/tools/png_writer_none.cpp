// WritePng where the build has no libpng (vorla-render.exe): the picture is refused.
#include "tools/image_writer.h"

namespace vorla::render {

void WritePng(output::OutputFile& out, const RgbImage&) {
    out.Fail(0, PpmOnlyNote);
}

} // namespace vorla::render
