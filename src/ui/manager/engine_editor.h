#pragma once

namespace kv {

// Opens the capture browser to add an engine or to change one; the search manager only asks.
class EngineEditor {
public:
    virtual ~EngineEditor() = default;
    virtual void AddEngine() = 0;
    virtual void EditEngine(int id) = 0;
};

}  // namespace kv
