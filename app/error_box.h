#pragma once
// The standard error box for an error that no step catches: a critical message box titled
// "Vextupdate" with the error's text; the program goes on. Tests replace the box by a hook.
#include <QString>
#include <functional>

namespace vx {

// A text longer than kErrorBoxChars characters (a server's reply may end up in an error's
// text) is cut there and ends in "…": a box with more would take seconds to lay out.
inline constexpr qsizetype kErrorBoxChars = 1024;
void ShowErrorBox(const QString& text);
// Test seam: while a hook is set it receives the text instead of a box being shown.
void SetErrorBoxHook(std::function<void(const QString&)> hook);

// Runs `step`; an exception that leaves it is shown in the standard error box.
void RunGuarded(const std::function<void()>& step);

} // namespace vx
