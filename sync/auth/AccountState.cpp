/*
 * Reads and writes the sign-in flag and user name straight through UserDefaults, and turns the
 * store's per-key change notifications into this object's signals. follow compares each changed
 * key's current value with the last announced one, so a change is emitted only when it is real.
 */
#include "sync/auth/AccountState.h"

#include "tracking/configuration/UserDefaults.h"

namespace tarnwell {

AccountState::AccountState(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), announcedSignedIn_(isSignedIn()), announcedUserName_(userName()) {
    connect(&defaults_, &UserDefaults::changed, this, &AccountState::follow);
}

bool AccountState::isSignedIn() const {
    return defaults_.boolValue(QLatin1String(signedInKey)).value_or(false);
}

void AccountState::setSignedIn(bool signedIn) {
    defaults_.setBool(QLatin1String(signedInKey), signedIn);
}

std::optional<QString> AccountState::userName() const {
    return defaults_.string(QLatin1String(userNameKey));
}

void AccountState::setUserName(const QString& userName) {
    defaults_.setString(QLatin1String(userNameKey), userName);
}

void AccountState::forgetUserName() {
    defaults_.remove(QLatin1String(userNameKey));
}

void AccountState::follow(const QString& key) {
    if (key == QLatin1String(signedInKey)) {
        const bool signedIn = isSignedIn();
        if (signedIn == announcedSignedIn_)
            return;
        announcedSignedIn_ = signedIn;
        emit signedInChanged(signedIn);
    } else if (key == QLatin1String(userNameKey)) {
        std::optional<QString> name = userName();
        // A removed name and a name never set both read as nullopt, so forgetting an absent name
        // announces nothing. An empty string differs from nullopt and is announced.
        if (name == announcedUserName_)
            return;
        announcedUserName_ = std::move(name);
        emit userNameChanged();
    }
}

} // namespace tarnwell
