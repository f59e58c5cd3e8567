#pragma once

#include "sync/auth/KeychainHelperProtocol.h"

#include <QHash>

namespace tarnwell::testing {

// A keychain in memory, keyed by service and account like the real one.
class InMemoryKeychain final : public KeychainHelperProtocol {
public:
    QString account = QStringLiteral("pellimo-Test");
    QHash<std::pair<QString, QString>, QByteArray> items;
    // Saves are refused, as a locked or unavailable keychain would.
    bool refusesSaves = false;
    int reads = 0;

    const QString& accountName() const override { return account; }

    std::optional<QByteArray> readData(const QString& service, const QString& account) override {
        ++reads;
        const auto item = items.constFind({service, account});
        return item == items.cend() ? std::nullopt : std::optional(*item);
    }

    void save(const QByteArray& data, const QString& service, const QString& account) override {
        if (!refusesSaves)
            items.insert({service, account}, data);
    }

    void deleteItem(const QString& service, const QString& account) override { items.remove({service, account}); }

    // The item of this keychain's account.
    std::optional<QByteArray> item(const char* service) const {
        const auto found = items.constFind({QLatin1String(service), account});
        return found == items.cend() ? std::nullopt : std::optional(*found);
    }
    void setItem(const char* service, const QByteArray& data) { items.insert({QLatin1String(service), account}, data); }
};

} // namespace tarnwell::testing
