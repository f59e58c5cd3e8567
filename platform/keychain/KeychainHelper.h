#pragma once

#include "sync/auth/KeychainHelperProtocol.h"
#include "tracking/configuration/Configuration.h"

#include <mutex>

namespace tarnwell {

// The keychain on the Secret Service (through libsecret's synchronous calls): each item is a secret whose
// attributes are the service and the account, stored in the default collection. Tokens are never written to a
// plain file: when no Secret Service answers, reads find nothing and saves are lost. A locked keyring, or one that
// would first have to be made, counts the same for that call: no prompt is ever shown, since the caller's thread
// (the interface's, too) would wait on it for as long as the user leaves it open. A Secret Service that never
// replies holds a call for D-Bus's reply time-out. Any thread; calls share no state.
class KeychainHelper final : public KeychainHelperProtocol {
public:
    explicit KeychainHelper(const Configuration& configuration = Configuration::shared());

    // Built from the environment at its first use.
    const QString& accountName() const override;
    std::optional<QByteArray> readData(const QString& service, const QString& account) override;
    // Replaces the data of an item that already exists.
    void save(const QByteArray& data, const QString& service, const QString& account) override;
    void deleteItem(const QString& service, const QString& account) override;

private:
    const Configuration& configuration_;
    mutable std::once_flag accountNameOnce_;
    mutable QString accountName_;
};

} // namespace tarnwell
