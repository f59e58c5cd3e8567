#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <vector>

namespace tarnwell {

// A browser that refused the user's Automation permission, so its front tab cannot be asked for its URL.
struct DeniedBrowser {
    QString bundleIdentifier;
    QString appName;
    // When the refusal was first seen since it was last cleared.
    QDateTime firstObservedAt;

    bool operator==(const DeniedBrowser&) const = default;
};

// The browsers currently refusing Automation, for the interface's warnings. In memory only: empty at every launch.
// Main thread only.
class AutomationPermissionStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasDeniedBrowsers READ hasDeniedBrowsers NOTIFY deniedBrowsersChanged)

public:
    static AutomationPermissionStore& shared();

    explicit AutomationPermissionStore(QObject* parent = nullptr);

    // Bundle identifier -> entry.
    const QHash<QString, DeniedBrowser>& deniedBrowsers() const { return deniedBrowsers_; }
    bool hasDeniedBrowsers() const { return !deniedBrowsers_.isEmpty(); }
    // Oldest refusal first; entries seen at the same moment come in no defined order.
    std::vector<DeniedBrowser> deniedBrowserList() const;

    // Adds the browser unless it is listed already: the first observation, with its name and time, stays.
    void recordDenied(const QString& bundleIdentifier, const QString& appName, const QDateTime& at);
    void clearDenied(const QString& bundleIdentifier);

signals:
    // Emitted after every change of the entries, never when an operation found nothing to change.
    void deniedBrowsersChanged();

private:
    QHash<QString, DeniedBrowser> deniedBrowsers_;
};

} // namespace tarnwell
