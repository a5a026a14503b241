// While a run works, the window goes on taking the window system's events
// (repaints, moves, a window manager's pings, Windows' messages) but passes
// over the user's input: clicks, keys, the wheel and drags on the controls.
#pragma once

namespace tobelin {

class InputHold {
public:
    // Installs the filter; input is let through until hold().
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    void hold() { held_ = true; }
    void release() { held_ = false; }
    bool held() const { return held_; }

    // Takes the window system's events that wait now, then the redraws that
    // they and the run left; never waits for an event.
    static void take_window_events();

private:
    bool held_ = false;
};

// Holds input for its own scope, and restores what was before.
class InputHeld {
public:
    InputHeld(InputHold& hold, bool held) : hold_(hold), before_(hold.held())
    {
        held ? hold.hold() : hold.release();
    }
    ~InputHeld() { before_ ? hold_.hold() : hold_.release(); }
    InputHeld(const InputHeld&) = delete;
    InputHeld& operator=(const InputHeld&) = delete;

private:
    InputHold& hold_;
    bool before_;
};

}  // namespace tobelin
