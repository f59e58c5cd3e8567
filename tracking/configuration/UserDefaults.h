#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>

#include <optional>

namespace tarnwell {

// The user's choices and the application's flags, kept in an INI file. Every getter tells a key that is absent
// from one that holds false or an empty value; every write and removal announces the key it touched, so that
// observers can follow the settings they care about.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // The standard defaults: settings.ini in the application's folder under the XDG config directory.
    static QString standardFilePath();

    // A file that may hold serialized Qt values ("@Variant(", "@DateTime(") is set aside as "<file>.unreadable"
    // before it is read, here and before each save: reading one can exhaust the memory.
    explicit UserDefaults(const QString& filePath = standardFilePath(), QObject* parent = nullptr);

    // Whether QSettings might read a value of the INI text as a serialized QVariant: whether the text, unescaped as
    // QSettings unescapes it, holds "Variant(" or "DateTime(" anywhere. Errs towards yes.
    static bool mayHoldSerializedValue(QByteArrayView ini);

    bool contains(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);

signals:
    void changed(const QString& key);

private:
    void write(const QString& key, const QVariant& value);

    mutable QSettings settings_;
};

} // namespace tarnwell
