// Links the store and the settings and nothing above them, so that the libraries they pull in
// can be read off this program's dynamic section.
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_store.h"

int main() {
    kv::EngineStore store;
    kv::SettingsRecord settings;
    kv::SettingsStore persistence(store, settings, QString());
    return persistence.SaveSettings() ? 0 : 1;
}
