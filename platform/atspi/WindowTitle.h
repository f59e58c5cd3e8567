#pragma once

#include <QString>

namespace tarnwell {

// A window's title as a desktop passes it on, to be compared with the accessible name a browser gives the window's
// frame, which is the title the browser set. Desktops pass some titles on changed: KWin collapses each run of white
// space into one space (a no-break space included) and adds " <2>", " <3>"... to a window whose caption another window
// already has, while sway and GNOME Shell pass the title as it was set. Any thread.
class WindowTitle {
public:
    explicit WindowTitle(const QString& title);

    // Whether the frame's name is the title itself.
    bool isNameOf(const QString& frameName) const;
    // Whether the frame's name is the title without the number KWin added to it; false for a title without one.
    bool isNumberedCopyOf(const QString& frameName) const;

private:
    QString shown_;
    // Empty when the title ends in no such number.
    QString unnumbered_;
};

} // namespace tarnwell
