#pragma once

#include "tracking/records/AppSession.h"
#include "tracking/records/EncodingContext.h"
#include "tracking/records/MusicSession.h"

#include <QByteArray>
#include <QSysInfo>

#include <memory>
#include <vector>

namespace tarnwell {

class UserDefaults;

// The one in-memory collection of sessions that tracking fills and the upload loop sends. Its JSON form is the
// body of the activity upload; the switching counters and the device stay on the machine.
class SessionBatchProtocol {
public:
    using AppSessions = std::vector<std::shared_ptr<AppSessionProtocol>>;
    using MusicSessions = std::vector<std::shared_ptr<MusicSession>>;

    virtual ~SessionBatchProtocol() = default;

    // Oldest first.
    virtual AppSessions& appSessions() = 0;
    virtual const AppSessions& appSessions() const = 0;
    virtual MusicSessions& musicSessions() = 0;
    virtual const MusicSessions& musicSessions() const = 0;

    // Total time and number of the short application sessions folded away. They only grow: emptying the session
    // lists leaves them as they are.
    virtual double appSwitchingTime() const = 0;
    virtual void setAppSwitchingTime(double seconds) = 0;
    virtual int appSwitchingCount() const = 0;
    virtual void setAppSwitchingCount(int count) = 0;

    // The upload body, as JSON text. Every open record is written as ending at `encodingTime`, so that one body never
    // shows an application session and its open web session ending at different moments.
    virtual QByteArray encode(const EncodingContext& context, const QDateTime& encodingTime) = 0;
};

class SessionBatch final : public SessionBatchProtocol {
public:
    // Reads "DeviceId" from the defaults once; a host without a name is "Unknown Device".
    explicit SessionBatch(const UserDefaults& defaults, const QString& hostName = QSysInfo::machineHostName());

    const std::optional<QString>& deviceId() const { return deviceId_; }
    const QString& device() const { return device_; }

    AppSessions& appSessions() override { return appSessions_; }
    const AppSessions& appSessions() const override { return appSessions_; }
    MusicSessions& musicSessions() override { return musicSessions_; }
    const MusicSessions& musicSessions() const override { return musicSessions_; }

    double appSwitchingTime() const override { return appSwitchingTime_; }
    void setAppSwitchingTime(double seconds) override { appSwitchingTime_ = seconds; }
    int appSwitchingCount() const override { return appSwitchingCount_; }
    void setAppSwitchingCount(int count) override { appSwitchingCount_ = count; }

    QByteArray encode(const EncodingContext& context, const QDateTime& encodingTime) override;

private:
    std::optional<QString> deviceId_;
    QString device_;
    AppSessions appSessions_;
    MusicSessions musicSessions_;
    double appSwitchingTime_ = 0;
    int appSwitchingCount_ = 0;
};

} // namespace tarnwell
