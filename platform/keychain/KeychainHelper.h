#pragma once

#include "sync/auth/KeychainHelperProtocol.h"
#include "tracking/configuration/Configuration.h"

#include <QCoroTask>
#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <chrono>
#include <mutex>

namespace tarnwell {

// The keychain on the Secret Service: each item is a secret whose attributes are the service and the account, stored
// in the default collection. Tokens are never written to a plain file. The Secret Service is only ever reached from a
// worker thread of this helper's own, one call after the other in the order they were made, each within a short
// time-out: a keyring daemon that does not answer never holds the caller's thread, and fails a call in seconds.
// Reads answer from the items load() found and from the saves and deletes made since, so they return at once; a
// save or delete changes them at once and reaches the service in the background. When no Secret Service answers,
// reads find nothing and saves are lost (each failure is printed with its reason). A locked keyring, or one that
// would first have to be made, counts the same for that call: no prompt is ever shown. Any thread.
class KeychainHelper final : public KeychainHelperProtocol {
public:
    // Long enough for a keyring daemon that D-Bus starts at the first call; far short of D-Bus's own 25 seconds.
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    explicit KeychainHelper(const Configuration& configuration, std::chrono::milliseconds timeout = defaultTimeout);
    // Waits for the saves and deletes still under way, each within the time-out.
    ~KeychainHelper() override;

    // Reads the account's two token items from the Secret Service; until it has finished, reads find what was saved
    // in this run only. Finishes after every call made before it, so it also tells when they have reached the
    // service.
    QCoro::Task<void> load();

    // Built from the environment at its first use.
    const QString& accountName() const override;
    std::optional<QByteArray> readData(const QString& service, const QString& account) override;
    // Replaces the data of an item that already exists.
    void save(const QByteArray& data, const QString& service, const QString& account) override;
    void deleteItem(const QString& service, const QString& account) override;

private:
    using ItemKey = std::pair<QString, QString>;

    const Configuration& configuration_;
    const std::chrono::milliseconds timeout_;
    mutable std::once_flag accountNameOnce_;
    mutable QString accountName_;
    // The items as this run knows them, by service and account: none for one deleted in this run, absent for one
    // neither loaded nor changed. Guarded by itemsMutex_.
    QHash<ItemKey, std::optional<QByteArray>> items_;
    QMutex itemsMutex_;
    // One thread: the service sees the calls in the order they were made.
    QThreadPool worker_;
};

} // namespace tarnwell
