#!/usr/bin/env python3
# Stand-ins for GNOME's session manager and lock screen on the test's private session bus (a bare
# mutter has neither): IsInhibited(flags) answers true while the file named by the first argument
# exists and the flags ask about idleness (8), as a video player's inhibitor would make it;
# org.gnome.ScreenSaver's GetActive answers true while the file named by the second exists. Prints
# "ready" once it owns both names.
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IDLE = 8
flag_file, lock_file = sys.argv[1], sys.argv[2]


class SessionManager(dbus.service.Object):
    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return bool(flags & IDLE) and os.path.exists(flag_file)


class ScreenSaver(dbus.service.Object):
    @dbus.service.method("org.gnome.ScreenSaver", in_signature="", out_signature="b")
    def GetActive(self):
        return os.path.exists(lock_file)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.gnome.SessionManager", bus)
manager = SessionManager(bus, "/org/gnome/SessionManager")
lock_name = dbus.service.BusName("org.gnome.ScreenSaver", bus)
lock = ScreenSaver(bus, "/org/gnome/ScreenSaver")
print("ready", flush=True)
GLib.MainLoop().run()
