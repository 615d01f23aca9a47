// vorla's page in xscreensaver's settings dialog (vorla.xml in share/xscreensaver/config), made from
// the settings table, so its ranges, defaults and options are always vorla's own.
#pragma once

#include <string>

namespace vorla::host::xscreensaver {

std::string VorlaXml();

} // namespace vorla::host::xscreensaver
