#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwell {

// The user's keychain, holding each token as one secret keyed by an item name (the service) and the account. No
// operation fails towards its caller: a missing, locked or refused item reads as none, a failed save is only
// printed, and a delete of a missing item does nothing.
class KeychainHelperProtocol {
public:
    static constexpr char refreshTokenItemName[] = "pellimoApiRefreshToken";
    static constexpr char accessTokenItemName[] = "pellimoApiAccessToken";

    virtual ~KeychainHelperProtocol() = default;

    // "pellimo-" followed by the environment, so that the tokens of one environment are invisible to another.
    virtual const QString& accountName() const = 0;
    virtual std::optional<QByteArray> readData(const QString& service, const QString& account) = 0;
    virtual void save(const QByteArray& data, const QString& service, const QString& account) = 0;
    virtual void deleteItem(const QString& service, const QString& account) = 0;
};

} // namespace tarnwell
