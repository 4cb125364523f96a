"""A fake desktop portal offering GlobalShortcuts (and, unless told not to, the host app
registry), answering each request with the response code it is given: one code for all
requests of a kind, or a comma-separated list taken one per request, the last one repeating."""
import argparse

import dbus
import dbus.service
from gi.repository import GLib

import fake_bus_service

PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REGISTRY = "org.freedesktop.host.portal.Registry"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, recorder):
        super().__init__(bus, path)
        self._recorder = recorder
        self._path = path

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self._recorder.record("Close", self._path)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, options, recorder):
        super().__init__(bus, PORTAL_PATH)
        self._bus = bus
        self._options = options
        self._recorder = recorder
        self._answered = {"create": 0, "bind": 0}

    def _next_code(self, kind, codes):
        index = min(self._answered[kind], len(codes) - 1)
        self._answered[kind] += 1
        return codes[index]

    def _answer(self, sender, token, code, results):
        path = "%s/request/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"), token)
        if code >= 0:
            request = Request(self._bus, path)

            def send():
                request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
                request.remove_from_connection()
                return False

            GLib.idle_add(send)
        return dbus.ObjectPath(path)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self._recorder.record("CreateSession", options)
        session = "%s/session/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"),
                                        options["session_handle_token"])
        Session(self._bus, session, self._recorder)
        return self._answer(sender, options["handle_token"],
                            self._next_code("create", self._options.create_response),
                            {"session_handle": dbus.String(session)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self._recorder.record("BindShortcuts", session, shortcuts, parent_window, options)
        return self._answer(sender, options["handle_token"],
                            self._next_code("bind", self._options.bind_response),
                            {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(REGISTRY, in_signature="sa{sv}", out_signature="")
    def Register(self, app_id, options):
        if self._options.no_registry:
            raise dbus.exceptions.DBusException(
                "no such interface", name="org.freedesktop.DBus.Error.UnknownMethod")
        self._recorder.record("Register", app_id, options)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self._recorder.record("Get", interface, name)
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException(
            "no such property", name="org.freedesktop.DBus.Error.UnknownProperty")


def response_codes(text):
    return [int(code) for code in text.split(",")]


def main():
    parser = argparse.ArgumentParser()
    # -1: never answer.
    parser.add_argument("--create-response", type=response_codes, default=[0])
    parser.add_argument("--bind-response", type=response_codes, default=[0])
    parser.add_argument("--no-registry", action="store_true")
    options = parser.parse_args()

    def build(bus):
        holder = {}
        emitters = {
            "Activated": lambda session, shortcut_id: holder["portal"].Activated(
                dbus.ObjectPath(session), shortcut_id, dbus.UInt64(1234),
                dbus.Dictionary({}, signature="sv")),
        }
        recorder = fake_bus_service.Recorder(bus, emitters)
        holder["portal"] = Portal(bus, options, recorder)

    fake_bus_service.run("org.freedesktop.portal.Desktop", build)


if __name__ == "__main__":
    main()
