#!/usr/bin/env python3
# A stand-in for GNOME's session manager on the test's private session bus (a bare mutter has none):
# IsInhibited(flags) answers true while the file named by the first argument exists and the flags
# ask about idleness (8), as a video player's inhibitor would make it. Prints "ready" once it owns
# org.gnome.SessionManager.
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IDLE = 8
flag_file = sys.argv[1]


class SessionManager(dbus.service.Object):
    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return bool(flags & IDLE) and os.path.exists(flag_file)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.gnome.SessionManager", bus)
manager = SessionManager(bus, "/org/gnome/SessionManager")
print("ready", flush=True)
GLib.MainLoop().run()
