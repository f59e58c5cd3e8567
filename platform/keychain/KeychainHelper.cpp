#include "platform/keychain/KeychainHelper.h"

#include "tracking/configuration/ApplicationId.h"

#include <libsecret/secret.h>

#include <cstdio>
#include <memory>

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

// The service keeps an unanswered prompt until it is told; no reply is awaited.
void dismiss(SecretPrompt* prompt) {
    g_dbus_proxy_call(G_DBUS_PROXY(prompt), "Dismiss", g_variant_new("()"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                      nullptr, nullptr, nullptr);
}

void setRefusal(GError** error) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "The keyring is locked or wants a prompt");
}

GVariant* refusePromptSync(SecretService*, SecretPrompt* prompt, GCancellable*, const GVariantType*, GError** error) {
    dismiss(prompt);
    setRefusal(error);
    return nullptr;
}

void refusePromptAsync(SecretService* service, SecretPrompt* prompt, const GVariantType*, GCancellable*,
                       GAsyncReadyCallback callback, gpointer userData) {
    dismiss(prompt);
    GTask* task = g_task_new(service, nullptr, callback, userData);
    GError* error = nullptr;
    setRefusal(&error);
    g_task_return_error(task, error);
    g_object_unref(task);
}

GVariant* refusePromptFinish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

// Our client of the Secret Service: libsecret's own, except that it never shows a prompt. libsecret waits for a
// prompt's answer (to unlock a locked keyring, or to create a first one) with the calling thread blocked for as long
// as the user leaves it open; refused, the prompt is dismissed and the call fails at once.
GType promptRefusingServiceType() {
    static const GType type = g_type_register_static_simple(
        SECRET_TYPE_SERVICE, "TarnwellPromptRefusingService", sizeof(SecretServiceClass),
        [](gpointer klass, gpointer) {
            auto* serviceClass = static_cast<SecretServiceClass*>(klass);
            serviceClass->prompt_sync = refusePromptSync;
            serviceClass->prompt_async = refusePromptAsync;
            serviceClass->prompt_finish = refusePromptFinish;
        },
        sizeof(SecretService), nullptr, GTypeFlags(0));
    return type;
}

template <typename T>
using GObjectPointer = std::unique_ptr<T, decltype(&g_object_unref)>;
using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

// A service of its own for each call, so calls from several threads share nothing. None without a Secret Service.
GObjectPointer<SecretService> openService() {
    return GObjectPointer<SecretService>(
        secret_service_open_sync(promptRefusingServiceType(), nullptr, SECRET_SERVICE_NONE, nullptr, nullptr),
        &g_object_unref);
}

Attributes attributesOf(const QString& service, const QString& account) {
    return Attributes(secret_attributes_build(tokenSchema(), "service", service.toUtf8().constData(), "account",
                                              account.toUtf8().constData(), nullptr),
                      &g_hash_table_unref);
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
    const GObjectPointer<SecretService> secretService = openService();
    if (!secretService)
        return std::nullopt;
    SecretValue* value = secret_service_lookup_sync(secretService.get(), tokenSchema(),
                                                    attributesOf(service, account).get(), nullptr, nullptr);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return data;
}

void KeychainHelper::save(const QByteArray& data, const QString& service, const QString& account) {
    const GObjectPointer<SecretService> secretService = openService();
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    const gboolean stored =
        secretService &&
        secret_service_store_sync(secretService.get(), tokenSchema(), attributesOf(service, account).get(),
                                  SECRET_COLLECTION_DEFAULT, service.toUtf8().constData(), value, nullptr, nullptr);
    secret_value_unref(value);
    if (!stored) {
        std::puts("Could not save Keychain data");
        std::fflush(stdout);
    }
}

void KeychainHelper::deleteItem(const QString& service, const QString& account) {
    if (const GObjectPointer<SecretService> secretService = openService())
        secret_service_clear_sync(secretService.get(), tokenSchema(), attributesOf(service, account).get(), nullptr,
                                  nullptr);
}

} // namespace tarnwell
