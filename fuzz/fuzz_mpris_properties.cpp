// A PropertiesChanged signal from the player's MPRIS object: an interface name and a map of changed properties
// (PlaybackStatus, Metadata with its nested map, Volume, ...), built from the fuzzer's bytes by a small decoder of
// tagged values. The watch posts a playback notification exactly when the player interface's PlaybackStatus is a
// string, carrying that string, and the music tracker reads it as playing exactly when it is "Playing".

#include "fuzz/FuzzSupport.h"
#include "platform/dbus/MprisPlayerWatch.h"

#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

using namespace tarnwell;
using fuzz::ByteReader;

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString pick(ByteReader& in, const QStringList& known) {
    const std::uint8_t choice = in.byte();
    if (choice < known.size())
        return known[choice];
    return QString::fromUtf8(in.shortBytes());
}

QString key(ByteReader& in) {
    static const QStringList keys{
        QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata"),    QStringLiteral("Volume"),
        QStringLiteral("Position"),       QStringLiteral("Rate"),        QStringLiteral("LoopStatus"),
        QStringLiteral("Shuffle"),        QStringLiteral("CanGoNext"),   QStringLiteral("mpris:trackid"),
        QStringLiteral("mpris:length"),   QStringLiteral("xesam:title"), QStringLiteral("xesam:artist"),
        QStringLiteral("xesam:album"),    QStringLiteral("xesam:url"),   QStringLiteral("mpris:artUrl"),
    };
    return pick(in, keys);
}

QVariantMap map(ByteReader& in, int depth);
QVariantList list(ByteReader& in, int depth);

// One value of a type a D-Bus variant can carry as Qt hands it over; nesting stops at a small depth.
QVariant value(ByteReader& in, int depth) {
    static const QStringList statuses{QStringLiteral("Playing"), QStringLiteral("Paused"), QStringLiteral("Stopped")};
    const bool nested = depth < 4;
    switch (in.byte() % 16) {
    case 0:
        return pick(in, statuses);
    case 1:
        return QString::fromUtf8(in.shortBytes());
    case 2:
        return bool(in.byte() & 1);
    case 3:
        return in.integer<qint32>();
    case 4:
        return in.integer<quint32>();
    case 5:
        return in.integer<qint64>();
    case 6:
        return in.integer<quint64>();
    case 7:
        return in.integer<double>();
    case 8:
        return in.shortBytes();
    case 9: {
        QStringList strings;
        for (int count = in.byte() % 8; count > 0; --count)
            strings.append(QString::fromUtf8(in.shortBytes()));
        return strings;
    }
    case 10:
        return nested ? QVariant(map(in, depth + 1)) : QVariant();
    case 11:
        return nested ? QVariant(list(in, depth + 1)) : QVariant();
    case 12:
        return nested ? QVariant::fromValue(QDBusVariant(value(in, depth + 1))) : QVariant();
    case 13:
        return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/%1").arg(in.byte())));
    case 14:
        return QVariant::fromValue(QDBusSignature(QStringLiteral("a{sv}")));
    default:
        return QVariant();
    }
}

QVariantMap map(ByteReader& in, int depth) {
    QVariantMap entries;
    for (int count = in.byte() % 8; count > 0; --count) {
        const QString name = key(in);
        entries.insert(name, value(in, depth));
    }
    return entries;
}

QVariantList list(ByteReader& in, int depth) {
    QVariantList entries;
    for (int count = in.byte() % 8; count > 0; --count)
        entries.append(value(in, depth));
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    static const QStringList interfaces{playerInterface, QStringLiteral("org.mpris.MediaPlayer2"),
                                        QStringLiteral("org.freedesktop.DBus.Properties")};
    const QString interface = pick(in, interfaces);
    const QVariantMap changed = map(in, 0);
    const QString notificationName = QStringLiteral("com.spotify.client.PlaybackStateChanged");

    const std::optional<Notification> notification =
        MprisPlayerWatch::playbackNotification(notificationName, interface, changed);
    const QVariant status = changed.value(QStringLiteral("PlaybackStatus"));
    const bool expected = interface == playerInterface && status.typeId() == QMetaType::QString;
    FUZZ_CHECK(notification.has_value() == expected);
    if (notification) {
        FUZZ_CHECK(notification->name == notificationName);
        FUZZ_CHECK(notification->userInfo == (QVariantMap{{QStringLiteral("Player State"), status}}));
        FUZZ_CHECK(MusicPlayer::isPlaying(*notification) == (status.toString() == QStringLiteral("Playing")));
    }
    return 0;
}
