#pragma once
// Opening and closing a panel, whichever way the panel does it. A component
// implementing it derives from engine::Component as well, so callers find it
// with GetComponent<ui::IToggleBehaviour>() on the panel's object.

namespace ui {

class IToggleBehaviour {
public:
    virtual ~IToggleBehaviour() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Toggle() = 0;

protected:
    IToggleBehaviour() = default;
    IToggleBehaviour(const IToggleBehaviour&) = default;
    IToggleBehaviour& operator=(const IToggleBehaviour&) = default;
};

} // namespace ui
