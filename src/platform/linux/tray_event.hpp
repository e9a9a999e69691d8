// What the tray icon reports of the mouse, whichever tray protocol carries it.
#pragma once

namespace orv::platform::linux_host {

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave, Scroll };
    enum class Button { None, Left, Middle, Right };
    Kind kind = Kind::Click;
    Button button = Button::None;
    bool released = false;
};

}  // namespace orv::platform::linux_host
