"""A fake KDE global shortcut service: keeps the keys each action is given, unless told that
every combination is taken, and presses an action on request."""
import argparse

import dbus
import dbus.service

import fake_bus_service

ACCEL = "org.kde.KGlobalAccel"
COMPONENT = "org.kde.kglobalaccel.Component"


class Component(dbus.service.Object):
    @dbus.service.signal(COMPONENT, signature="ssx")
    def globalShortcutPressed(self, component, action, timestamp):
        pass


class KGlobalAccel(dbus.service.Object):
    def __init__(self, bus, options, recorder):
        super().__init__(bus, "/kglobalaccel")
        self._bus = bus
        self._options = options
        self._recorder = recorder
        self.components = {}

    @dbus.service.method(ACCEL, in_signature="as", out_signature="")
    def doRegister(self, action_id):
        self._recorder.record("doRegister", action_id)
        component = str(action_id[0])
        if component not in self.components:
            self.components[component] = Component(self._bus, "/component/" + component)

    @dbus.service.method(ACCEL, in_signature="asaiu", out_signature="ai")
    def setShortcut(self, action_id, keys, flags):
        self._recorder.record("setShortcut", action_id, keys, flags)
        return dbus.Array([] if self._options.taken else keys, signature="i")

    @dbus.service.method(ACCEL, in_signature="s", out_signature="o")
    def getComponent(self, component):
        self._recorder.record("getComponent", component)
        return dbus.ObjectPath("/component/" + str(component))

    @dbus.service.method(ACCEL, in_signature="ss", out_signature="b")
    def unregister(self, component, action):
        self._recorder.record("unregister", component, action)
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--taken", action="store_true")
    options = parser.parse_args()

    def build(bus):
        holder = {}
        emitters = {
            "Pressed": lambda component, action: holder["accel"].components[component]
            .globalShortcutPressed(component, action, dbus.Int64(1234)),
        }
        recorder = fake_bus_service.Recorder(bus, emitters)
        holder["accel"] = KGlobalAccel(bus, options, recorder)

    fake_bus_service.run("org.kde.kglobalaccel", build)


if __name__ == "__main__":
    main()
