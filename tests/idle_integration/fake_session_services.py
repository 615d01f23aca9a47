#!/usr/bin/env python3
# Stand-ins on a test's private session bus for what tells a desktop's inhibitors and its lock:
#   fake_session_services.py gnome INHIBITED LOCKED: GNOME's session manager (a bare mutter has
#     none), whose IsInhibited(flags) is true while the file INHIBITED exists and the flags ask about
#     idleness (8), as a video player's inhibitor makes it; and GNOME's lock screen, whose
#     org.gnome.ScreenSaver.GetActive is true while the file LOCKED exists;
#   fake_session_services.py mate INHIBITED LOCKED: MATE's screen saver, whose GetInhibitors names
#     one program while INHIBITED exists, and whose GetActive is true while LOCKED exists.
# Prints "ready" once it owns its names.
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IDLE = 8
desktop, inhibited_file, locked_file = sys.argv[1:4]


class GnomeSessionManager(dbus.service.Object):
    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return bool(flags & IDLE) and os.path.exists(inhibited_file)


class GnomeScreenSaver(dbus.service.Object):
    @dbus.service.method("org.gnome.ScreenSaver", in_signature="", out_signature="b")
    def GetActive(self):
        return os.path.exists(locked_file)


class MateScreenSaver(dbus.service.Object):
    @dbus.service.method("org.mate.ScreenSaver", in_signature="", out_signature="as")
    def GetInhibitors(self):
        return ["a video player"] if os.path.exists(inhibited_file) else dbus.Array([], signature="s")

    @dbus.service.method("org.mate.ScreenSaver", in_signature="", out_signature="b")
    def GetActive(self):
        return os.path.exists(locked_file)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
if desktop == "gnome":
    names = [dbus.service.BusName("org.gnome.SessionManager", bus), dbus.service.BusName("org.gnome.ScreenSaver", bus)]
    objects = [GnomeSessionManager(bus, "/org/gnome/SessionManager"), GnomeScreenSaver(bus, "/org/gnome/ScreenSaver")]
else:
    names = [dbus.service.BusName("org.mate.ScreenSaver", bus)]
    objects = [MateScreenSaver(bus, "/org/mate/ScreenSaver")]
print("ready", flush=True)
GLib.MainLoop().run()
