# The layers of src/, from the bottom up: the one place their order is declared. Each entry is
# one layer, a list of folders of src/ ("." is src/ itself, the korvalen program's main.cpp).
# A file may include headers of its own folder and of folders on lower layers only, and a
# library or program may link only libraries of such folders: folders on one layer stay
# independent of each other. A new folder of src/ is declared here before anything builds on it.
set(KV_LAYERS
    "platform"
    "platform/x11 platform/dbus platform/instance platform/capture_link"
    "store"
    "settings search"
    "report icons"
    "exchange"
    "ui/widgets"
    "ui/dialogs ui/search ui/manager"
    "capture app"
    "."
)
