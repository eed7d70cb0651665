#pragma once

namespace zorv::test
{
// A display that counts as on screen without a window (or not, when `showing` is cleared), for
// displays whose timers do nothing off screen.
template <class Display>
class OnScreen : public Display
{
public:
    using Display::Display;
    bool showing = true;

protected:
    bool isDisplayShowing() const override { return showing; }
};
} // namespace zorv::test
