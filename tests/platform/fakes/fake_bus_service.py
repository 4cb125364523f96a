"""Shared parts of the fake session-bus services the D-Bus contract tests start.

Each fake records the calls it receives; the test reads them back as JSON through the
org.korvalen.test.Recorder interface at /recorder and asks the fake to emit signals there.
"""
import json
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

RECORDER_INTERFACE = "org.korvalen.test.Recorder"


def plain(value):
    """D-Bus values as JSON-ready Python values."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.UInt16, dbus.Int32, dbus.UInt32,
                          dbus.Int64, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return value


class Recorder(dbus.service.Object):
    def __init__(self, bus, emitters):
        super().__init__(bus, "/recorder")
        self.calls = []
        self._emitters = emitters

    def record(self, method, *arguments):
        self.calls.append({"method": method, "args": [plain(a) for a in arguments]})

    @dbus.service.method(RECORDER_INTERFACE, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(self.calls)

    @dbus.service.method(RECORDER_INTERFACE, in_signature="sas", out_signature="")
    def Emit(self, name, arguments):
        self._emitters[str(name)](*[str(a) for a in arguments])


def run(bus_name, build):
    """Owns bus_name on the session bus, lets build(bus) export the objects, runs until
    terminated."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    build(bus)
    # Taken last, so a test that sees the name finds every object in place.
    name = dbus.service.BusName(bus_name, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    loop.run()
    del name
    sys.exit(0)
