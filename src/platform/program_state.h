#pragma once

namespace kv {

// Where the program is in its life. One object, owned by the application and read by every
// long-lived window: while the program runs, closing such a window only hides it; once the
// program is exiting, closing really closes it and releases what it holds.
class ProgramState {
public:
    bool Exiting() const { return exiting_; }
    // There is no way back: exiting lasts until the process ends.
    void SetExiting() { exiting_ = true; }

private:
    bool exiting_ = false;
};

}  // namespace kv
