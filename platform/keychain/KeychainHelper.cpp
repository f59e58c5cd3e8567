#include "platform/keychain/KeychainHelper.h"

#include "tracking/configuration/ApplicationId.h"

#include <libsecret/secret.h>

#include <cstdio>

namespace tarnwell {

namespace {

// A token item: a secret with the service and account attributes, under the application's schema name.
const SecretSchema* tokenSchema() {
    static const SecretSchema schema = {
        applicationId,
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

} // namespace

KeychainHelper::KeychainHelper(const Configuration& configuration) : configuration_(configuration) {}

const QString& KeychainHelper::accountName() const {
    std::call_once(accountNameOnce_,
                   [this] { accountName_ = QStringLiteral("pellimo-") + configuration_.environment(); });
    return accountName_;
}

// No call asks for its error: a failure is only seen as a missing result.

std::optional<QByteArray> KeychainHelper::readData(const QString& service, const QString& account) {
    SecretValue* value =
        secret_password_lookup_binary_sync(tokenSchema(), nullptr, nullptr, "service", service.toUtf8().constData(),
                                           "account", account.toUtf8().constData(), nullptr);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return data;
}

void KeychainHelper::save(const QByteArray& data, const QString& service, const QString& account) {
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    const QByteArray label = service.toUtf8();
    const gboolean stored = secret_password_store_binary_sync(
        tokenSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, nullptr, "service",
        label.constData(), "account", account.toUtf8().constData(), nullptr);
    secret_value_unref(value);
    if (!stored) {
        std::puts("Could not save Keychain data");
        std::fflush(stdout);
    }
}

void KeychainHelper::deleteItem(const QString& service, const QString& account) {
    secret_password_clear_sync(tokenSchema(), nullptr, nullptr, "service", service.toUtf8().constData(), "account",
                               account.toUtf8().constData(), nullptr);
}

} // namespace tarnwell
