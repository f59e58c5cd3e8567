// The user defaults: an INI file anyone with the user's account can edit, read through UserDefaults with every getter
// for every key it holds (up to 64) and every key the application reads. A file that may hold serialized Qt values
// is set aside unread, and then nothing is present. Each getter tells an absent key from a present one consistently, the privacy settings can be read from what is there, and a text value of one of the
// application's keys, if it is one the application could have written itself, reads back unchanged from a file
// UserDefaults wrote.

#include "fuzz/FuzzSupport.h"
#include "sync/auth/AccountState.h"
#include "sync/privacy/PrivacySettings.h"
#include "tracking/configuration/UserDefaults.h"

#include <QFile>
#include <QSettings>

using namespace tarnwell;

namespace {

const QStringList& applicationKeys() {
    static const QStringList keys{
        QLatin1String(AccountState::signedInKey),
        QLatin1String(AccountState::userNameKey),
        QStringLiteral("DeviceId"),
        QStringLiteral("LaunchedBefore"),
        QLatin1String(privacyKeys::shareUnlistedTime),
        QLatin1String(privacyKeys::shareUnlistedTimeUnsynced),
        QLatin1String(privacyKeys::shareUnlistedTimeUnsyncedAccount),
        QLatin1String(privacyKeys::sensitiveCategoryOptIns),
        QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced),
        QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsyncedAccount),
    };
    return keys;
}

// QSettings keeps a parsed file per path and only rereads it when its size or time changes, which two inputs written
// within one clock tick may not show: every input gets a file name of its own.
QString freshPath(const char* kind) {
    static quint64 count = 0;
    return fuzz::scratchDirectory() + QStringLiteral("/%1-%2.ini").arg(QLatin1String(kind)).arg(++count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    const QString path = freshPath("read");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }

    QList<std::pair<QString, QString>> texts;
    {
        // First, so that a file it sets aside is never read: QSettings would deserialize what it holds.
        const UserDefaults defaults(path);
        const bool setAside = UserDefaults::mayHoldSerializedValue(QByteArrayView(data, qsizetype(size)));
        FUZZ_CHECK(QFile::exists(path) == !setAside);
        QStringList keys = applicationKeys();
        keys += QSettings(path, QSettings::IniFormat).allKeys().mid(0, 64);
        for (const QString& key : keys) {
            const bool present = defaults.contains(key);
            const std::optional<bool> flag = defaults.boolValue(key);
            const std::optional<QString> text = defaults.string(key);
            const std::optional<QStringList> list = defaults.stringList(key);
            FUZZ_CHECK(text.has_value() == present && list.has_value() == present);
            FUZZ_CHECK(present || !flag);
            FUZZ_CHECK(!(setAside && present));
            if (text && text->isValidUtf16() && applicationKeys().contains(key))
                texts.append({key, *text});
        }
        (void)sensitiveCategoryOptIns(defaults.string(QLatin1String(privacyKeys::sensitiveCategoryOptIns)));
        (void)unsyncedSensitiveCategoryOptIns(defaults);
    }

    // One text a run goes through a write and a read: each write saves the whole file at once.
    if (!texts.isEmpty()) {
        const auto [key, text] = texts[qsizetype(size % std::size_t(texts.size()))];
        const QString copyPath = freshPath("copy");
        UserDefaults(copyPath).setString(key, text);
        // Read from a copy: under the written path QSettings would answer from what it holds in memory.
        const QString rereadPath = freshPath("reread");
        FUZZ_CHECK(QFile::copy(copyPath, rereadPath));
        FUZZ_CHECK(UserDefaults(rereadPath).string(key) == text);
        QFile::remove(copyPath);
        QFile::remove(rereadPath);
    }
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".unreadable"));
    return 0;
}
