// MATE's screen saver (mate-screensaver) finds its programs through desktop entries in
// share/applications/screensavers; Vorla's is made at build time (write_mate_screensaver_entry),
// from the same facts as xscreensaver's page, so the two panels list the same program.
#pragma once

#include <string>

namespace vorla::host::xscreensaver {

// The entry for the hack installed at hackPath. mate-screensaver runs only programs in the
// directories of xscreensaver's hacks (Debian: /usr/libexec/xscreensaver), and sets
// XSCREENSAVER_WINDOW as xscreensaver does.
std::string MateScreensaverEntry(const std::string& hackPath);

} // namespace vorla::host::xscreensaver
