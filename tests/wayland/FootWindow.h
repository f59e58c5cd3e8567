#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <optional>

namespace tarnwell::testing {

// Runs swaymsg with the arguments against the test's sway and waits for it (a few seconds at most); true when sway
// carried the command out.
bool runSwaymsg(const QStringList& arguments);
// The node of sway's tree (swaymsg -t get_tree) that shows a window of the process; none while there is none.
std::optional<QJsonObject> swayWindowOf(qint64 pid);
// Moves focus to an empty workspace: focus is on no window.
bool focusNoWindow();
// Presses and releases a key through a virtual keyboard (wtype): input of the seat, whichever window has focus.
bool typeKey();

// A window of its own Wayland client (a foot terminal) with the app id, shown while the object lives. sway focuses
// each new window.
class FootWindow {
public:
    explicit FootWindow(const QString& appId, const QString& title = QStringLiteral("foot"));
    ~FootWindow();

    // Waits until sway shows the window; false when it does not within seconds.
    bool waitUntilShown();
    // Makes sway focus the window.
    bool focus() const;
    // Asks sway to close the window, as its close button does, and waits until the client has ended.
    bool close();

private:
    QString criteria() const;

    QProcess process_;
};

} // namespace tarnwell::testing
