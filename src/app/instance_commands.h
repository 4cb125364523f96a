#pragma once

#include "platform/instance/instance_protocol.h"

#include <QString>

#include <optional>
#include <vector>

namespace kv {

class AppWindows;
class EngineStore;
struct ListedEngine;

// Carries out in this instance what a later start of the program asked for: --toggle acts as
// the hotkey does, --search opens the search of the engine named (or of the one whose keyword
// starts the words, or of the one chosen in the search strip) as the search button does, --import
// adds engines through the lists every window shows.
InstanceReply CarryOutCommand(AppWindows& windows, EngineStore& store,
                              const InstanceRequest& request);

// The ID of the engine listed under `name`: the exact name first, otherwise the one name that
// matches without regard to case; nothing when there is no such engine or the case-blind match
// is not unique.
std::optional<int> EngineIdNamed(const std::vector<ListedEngine>& engines, const QString& name);

}  // namespace kv
