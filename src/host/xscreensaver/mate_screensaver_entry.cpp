/*
 * Joins the shared hack facts and hackPath into the text of a desktop entry, one key per line.
 * Exec takes the path with the arguments, TryExec the path alone, since it names a file to look
 * for and not a command.
 */
#include "host/xscreensaver/mate_screensaver_entry.h"

#include "host/xscreensaver/hack_entry.h"

namespace vorla::host::xscreensaver {

std::string MateScreensaverEntry(const std::string& hackPath) {
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           HackName + "\nComment=" + HackSummary + "\nExec=" + hackPath + " " + HackArguments +
           "\nTryExec=" + hackPath +
           "\n"
           "Icon=vorla\n"
           "StartupNotify=false\n"
           "Terminal=false\n"
           "Categories=Screensaver;\n"
           "OnlyShowIn=MATE;\n";
}

} // namespace vorla::host::xscreensaver
