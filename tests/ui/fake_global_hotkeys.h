#pragma once

#include "platform/global_hotkeys.h"

#include <map>
#include <set>
#include <utility>

namespace kvtest {

// Stands for the X server's key grabs: remembers what each ID holds and refuses combinations
// that "another program" was told to hold.
class FakeGlobalHotkeys : public kv::GlobalHotkeys {
public:
    using Combination = std::pair<int, int>;  // modifiers, virtual key

    void TakeByOtherProgram(int modifiers, int virtualKey) {
        taken_.insert({modifiers, virtualKey});
    }

    bool Grab(int id, int modifiers, int virtualKey) override {
        const Combination wanted{modifiers, virtualKey};
        if (virtualKey <= 0 || grabs_.count(id) != 0 || taken_.count(wanted) != 0) return false;
        for (const auto& [otherId, held] : grabs_) {
            if (held == wanted) return false;
        }
        grabs_[id] = wanted;
        return true;
    }

    bool Ungrab(int id) override { return grabs_.erase(id) != 0; }
    kv::HotkeyMechanism Mechanism() const override { return mechanism_; }
    void SetMechanism(kv::HotkeyMechanism mechanism) { mechanism_ = mechanism; }
    bool ServiceRefused() const override { return refused_; }
    void SetServiceRefused(bool refused) { refused_ = refused; }

    const std::map<int, Combination>& Grabs() const { return grabs_; }

private:
    std::set<Combination> taken_;
    std::map<int, Combination> grabs_;
    kv::HotkeyMechanism mechanism_ = kv::HotkeyMechanism::kX11Grab;
    bool refused_ = false;
};

}  // namespace kvtest
