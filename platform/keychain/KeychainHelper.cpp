#include "platform/keychain/KeychainHelper.h"

#include "platform/keychain/SecretServiceCall.h"
#include "tracking/configuration/ApplicationId.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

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
using Error = std::unique_ptr<GError, decltype(&g_error_free)>;

Attributes attributesOf(const QString& service, const QString& account) {
    return Attributes(secret_attributes_build(tokenSchema(), "service", service.toUtf8().constData(), "account",
                                              account.toUtf8().constData(), nullptr),
                      &g_hash_table_unref);
}

// Why a call failed, in words for the terminal; never any of the data.
QString reasonOf(const SecretServiceCall& call, const GError* error) {
    if (call.hasTimedOut())
        return QStringLiteral("the Secret Service does not answer");
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        return QStringLiteral("no Secret Service is running");
    return error ? QString::fromUtf8(error->message) : QStringLiteral("the Secret Service refused it");
}

// The Secret Service of one operation, so that operations share nothing; with the reason when there is none.
struct OpenedService {
    GObjectPointer<SecretService> service{nullptr, &g_object_unref};
    QString failure;
};

OpenedService openService(SecretServiceCall& call) {
    GAsyncResult* result = call.await([&](GAsyncReadyCallback callback, gpointer userData) {
        secret_service_open(promptRefusingServiceType(), nullptr, SECRET_SERVICE_NONE, call.cancellable(), callback,
                            userData);
    });
    GError* error = nullptr;
    OpenedService opened;
    opened.service.reset(secret_service_open_finish(result, &error));
    g_object_unref(result);
    const Error owned(error, &g_error_free);
    if (!opened.service)
        opened.failure = reasonOf(call, error);
    return opened;
}

// Why the default collection took no item, when the refusal was a prompt's: it is missing (making one would prompt
// for a new password) or locked (unlocking would prompt for the password).
QString refusalReason(SecretServiceCall& call, SecretService* service, const GError* refusal) {
    if (call.hasTimedOut() || !g_error_matches(refusal, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return reasonOf(call, refusal);
    GAsyncResult* result = call.await([&](GAsyncReadyCallback callback, gpointer userData) {
        secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.cancellable(),
                                    callback, userData);
    });
    GError* error = nullptr;
    const GObjectPointer<SecretCollection> collection(secret_collection_for_alias_finish(result, &error),
                                                      &g_object_unref);
    g_object_unref(result);
    const Error owned(error, &g_error_free);
    if (error)
        return reasonOf(call, error);
    if (!collection)
        return QStringLiteral("there is no default keyring");
    if (secret_collection_get_locked(collection.get()))
        return QStringLiteral("the keyring is locked");
    return reasonOf(call, refusal);
}

std::optional<QByteArray> lookUp(SecretServiceCall& call, SecretService* service, const QString& name,
                                 const QString& account) {
    const Attributes attributes = attributesOf(name, account);
    GAsyncResult* result = call.await([&](GAsyncReadyCallback callback, gpointer userData) {
        secret_service_lookup(service, tokenSchema(), attributes.get(), call.cancellable(), callback, userData);
    });
    SecretValue* value = secret_service_lookup_finish(service, result, nullptr);
    g_object_unref(result);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return data;
}

// The reason when the item was not stored.
std::optional<QString> store(SecretServiceCall& call, const QByteArray& data, const QString& name,
                             const QString& account) {
    const OpenedService opened = openService(call);
    if (!opened.service)
        return opened.failure;
    const Attributes attributes = attributesOf(name, account);
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    GAsyncResult* result = call.await([&](GAsyncReadyCallback callback, gpointer userData) {
        secret_service_store(opened.service.get(), tokenSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                             name.toUtf8().constData(), value, call.cancellable(), callback, userData);
    });
    secret_value_unref(value);
    GError* error = nullptr;
    const bool stored = secret_service_store_finish(opened.service.get(), result, &error);
    g_object_unref(result);
    const Error owned(error, &g_error_free);
    if (stored)
        return std::nullopt;
    return refusalReason(call, opened.service.get(), error);
}

void clear(SecretServiceCall& call, const QString& name, const QString& account) {
    const OpenedService opened = openService(call);
    if (!opened.service)
        return;
    const Attributes attributes = attributesOf(name, account);
    GAsyncResult* result = call.await([&](GAsyncReadyCallback callback, gpointer userData) {
        secret_service_clear(opened.service.get(), tokenSchema(), attributes.get(), call.cancellable(), callback,
                             userData);
    });
    secret_service_clear_finish(opened.service.get(), result, nullptr);
    g_object_unref(result);
}

QString saveFailureExplanation(const QString& reason) {
    return QStringLiteral("Reason: %1. The sign-in lasts until Tarnwell quits; to keep it, make or unlock a default "
                          "keyring in the desktop's password manager (Seahorse, KWalletManager).")
        .arg(reason);
}

} // namespace

KeychainHelper::KeychainHelper(const Configuration& configuration, std::chrono::milliseconds timeout)
    : configuration_(configuration), timeout_(timeout) {
    worker_.setMaxThreadCount(1);
}

KeychainHelper::~KeychainHelper() {
    worker_.waitForDone();
}

const QString& KeychainHelper::accountName() const {
    std::call_once(accountNameOnce_,
                   [this] { accountName_ = QStringLiteral("pellimo-") + configuration_.environment(); });
    return accountName_;
}

QCoro::Task<void> KeychainHelper::load() {
    QFuture<void> loading = QtConcurrent::run(&worker_, [this, account = accountName()] {
        SecretServiceCall call(timeout_);
        const OpenedService opened = openService(call);
        // Reads never fail towards the caller: without a service, or past the time-out, nothing is found.
        if (!opened.service)
            return;
        for (const char* name : {accessTokenItemName, refreshTokenItemName}) {
            const QString service = QLatin1String(name);
            const std::optional<QByteArray> data = lookUp(call, opened.service.get(), service, account);
            const QMutexLocker locker(&itemsMutex_);
            // A save or delete made while the load ran is newer than what the service held when asked.
            if (!items_.contains({service, account}))
                items_.insert({service, account}, data);
        }
    });
    co_await loading;
}

std::optional<QByteArray> KeychainHelper::readData(const QString& service, const QString& account) {
    const QMutexLocker locker(&itemsMutex_);
    return items_.value({service, account});
}

void KeychainHelper::save(const QByteArray& data, const QString& service, const QString& account) {
    {
        const QMutexLocker locker(&itemsMutex_);
        items_.insert({service, account}, data);
    }
    worker_.start([this, data, service, account] {
        SecretServiceCall call(timeout_);
        if (const std::optional<QString> failure = store(call, data, service, account)) {
            // The first line as the program has always said it; the reason, which names the service's state and
            // never the data, and what it means for the user follow on a line of their own.
            std::printf("Could not save Keychain data\n%s\n", qPrintable(saveFailureExplanation(*failure)));
            std::fflush(stdout);
        }
    });
}

void KeychainHelper::deleteItem(const QString& service, const QString& account) {
    {
        const QMutexLocker locker(&itemsMutex_);
        items_.insert({service, account}, std::nullopt);
    }
    worker_.start([this, service, account] {
        SecretServiceCall call(timeout_);
        clear(call, service, account);
    });
}

} // namespace tarnwell
