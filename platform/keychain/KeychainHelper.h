#pragma once

#include "sync/auth/KeychainHelperProtocol.h"
#include "tracking/configuration/Configuration.h"

#include <mutex>

namespace tarnwell {

// The keychain on the Secret Service (through libsecret's synchronous calls): each item is a secret whose
// attributes are the service and the account, stored in the default collection. Tokens are never written to a
// plain file: when no Secret Service answers, reads find nothing and saves are lost.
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
