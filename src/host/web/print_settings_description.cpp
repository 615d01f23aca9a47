// print_settings_description: writes the page's settings description (the JSON the module gives the
// page) to standard output, for scripts/build-web.sh, which makes the web-wallpaper hosts' property
// files from it. Built for the build machine, not for the browser.
#include "host/web/settings_description.h"

#include <cstdio>

int main() {
    const std::string json = vorla::host::web::SettingsDescriptionJson();
    return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() && std::fflush(stdout) == 0 ? 0
                                                                                                       : 1;
}
