#pragma once

#include <QObject>
#include <QString>

namespace tarnwell {

class ActivityStatsStore;
class AutomationPermissionStore;

// Whether the tray icon warns: while the connection to the service is anything but active, or while a browser
// refuses to tell its front tab. Right from construction on, and announced only when it changes. Main thread only.
class StatusBarIconState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsWarning READ showsWarning NOTIFY showsWarningChanged)

public:
    // Both stores must outlive the state.
    StatusBarIconState(const ActivityStatsStore& statsStore, const AutomationPermissionStore& permissionStore,
                       QObject* parent = nullptr);

    bool showsWarning() const { return showsWarning_; }

    // The tray icon's image: the signed-out image also stands for every warning.
    static QString imageName(bool loggedIn, bool showsWarning);

signals:
    void showsWarningChanged();

private:
    void update();

    const ActivityStatsStore& statsStore_;
    const AutomationPermissionStore& permissionStore_;
    bool showsWarning_ = false;
};

} // namespace tarnwell
