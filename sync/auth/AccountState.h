#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tarnwell {

class UserDefaults;

// The account of this computer as the settings keep it: whether somebody is signed in, and the name they signed in
// with. It owns the two settings keys. A write through it, through another AccountState or straight through the same
// UserDefaults is announced once, and only when it changes what the getter answers. Main thread only.
class AccountState final : public QObject {
    Q_OBJECT

public:
    // The settings keys; tests of the stored format spell them on their own.
    static constexpr char signedInKey[] = "loggedIn";
    static constexpr char userNameKey[] = "UserName";

    // `defaults` must outlive the state.
    explicit AccountState(UserDefaults& defaults, QObject* parent = nullptr);

    // False while the flag is absent or holds anything but a boolean.
    bool isSignedIn() const;
    void setSignedIn(bool signedIn);
    // The name the service accepted at the last sign-in; none before the first and after a sign-out. A hand-edited
    // file may hold an empty one.
    std::optional<QString> userName() const;
    void setUserName(const QString& userName);
    void forgetUserName();

signals:
    void signedInChanged(bool signedIn);
    void userNameChanged();

private:
    void follow(const QString& key);

    UserDefaults& defaults_;
    // What was last announced (or read at construction): a write of the same value announces nothing.
    bool announcedSignedIn_;
    std::optional<QString> announcedUserName_;
};

} // namespace tarnwell
