/*
 * Tests UserDefaults, a key-value store kept in an INI file that holds booleans, strings and
 * string lists. Each test points it at a file in a temporary directory. It checks what the live
 * instance returns, and what a fresh instance reads from a copy of the file. The tests cover round
 * trips of awkward text, strict parsing of hand-edited booleans, and setting aside files that hold
 * serialized values. They also check that a change is on disk before changed() fires, and what a
 * failed save does.
 */
#include "tracking/configuration/ApplicationId.h"
#include "tracking/configuration/UserDefaults.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;

namespace {

// Every test reads and writes this one key unless it names others.
const QString key = QStringLiteral("Key");

// Reads the key with the getter of the expected value's type; an invalid expected value means the key is absent.
void verifyHolds(const UserDefaults& defaults, const QVariant& expected) {
    // All three typed getters must agree that the key is missing, not just contains().
    if (!expected.isValid()) {
        QVERIFY(!defaults.contains(key));
        QVERIFY(!defaults.boolValue(key).has_value());
        QVERIFY(!defaults.string(key).has_value());
        QVERIFY(!defaults.stringList(key).has_value());
        return;
    }
    QVERIFY(defaults.contains(key));
    switch (expected.typeId()) {
    case QMetaType::Bool: {
        const std::optional<bool> value = defaults.boolValue(key);
        QVERIFY(value.has_value());
        QCOMPARE(*value, expected.toBool());
        break;
    }
    case QMetaType::QString: {
        const std::optional<QString> value = defaults.string(key);
        QVERIFY(value.has_value());
        QCOMPARE(*value, expected.toString());
        break;
    }
    case QMetaType::QStringList: {
        const std::optional<QStringList> value = defaults.stringList(key);
        QVERIFY(value.has_value());
        QCOMPARE(*value, expected.toStringList());
        break;
    }
    // Any other type means the test data is wrong, so the test fails at once.
    default:
        QFAIL("no getter for this type");
    }
}

template <typename T>
QVariant orInvalid(const std::optional<T>& value) {
    // An empty optional becomes an invalid QVariant, the form the expected lists use for absent.
    return value ? QVariant::fromValue(*value) : QVariant();
}

// An invalid variant matches no case and writes nothing, which is how the never-written row leaves
// the key absent.
void write(UserDefaults& defaults, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        defaults.setBool(key, value.toBool());
        break;
    case QMetaType::QString:
        defaults.setString(key, value.toString());
        break;
    case QMetaType::QStringList:
        defaults.setStringList(key, value.toStringList());
        break;
    }
}

// QSettings shares one in-memory copy of a file among all its instances in the process, so reading the same path
// again would not show what reached the disk. A copy of the file under a new name is read from the disk, as by the
// next process.
QString copyOnDisk(const QString& path) {
    // The counter gives each copy a new name within the run, so one test can take several copies
    // of the same file.
    static int copies = 0;
    const QString copy = path + QStringLiteral(".copy%1").arg(++copies);
    // QFile::copy does not overwrite an existing file, another reason each copy needs a fresh
    // name.
    QFile::copy(path, copy);
    return copy;
}

} // namespace

class UserDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<bool>("removedAfterwards");
        QTest::addColumn<QVariant>("expected");
        const auto kept = [](const char* name, const QVariant& value) {
            QTest::newRow(name) << value << false << value;
        };
        kept("false", false);
        kept("true", true);
        kept("empty text", QString(""));
        kept("text", QStringLiteral("hello"));
        kept("text with a comma", QStringLiteral("a, b"));
        // Text that reads like a bool must still come back from the string getter as that text.
        kept("text that reads like a bool", QStringLiteral("false"));
        // Text shaped like the INI marker for serialized values must come back as text and must
        // not get the file set aside.
        kept("text like an INI marker", QStringLiteral("@Invalid()"));
        kept("an address", QStringLiteral("demo@tarnwell.test"));
        kept("text with escapes", QStringLiteral("a\tb\nc\\d \"q\" ;e"));
        kept("text with a control character", QStringLiteral("a\x01" "b"));
        // An empty list, a list holding one empty text and a one-element list must still be told
        // apart after a round trip.
        kept("empty list", QStringList());
        kept("list of one", QStringList{QStringLiteral("only")});
        kept("list of one empty text", QStringList{QString("")});
        kept("list", QStringList{QStringLiteral("a"), QStringLiteral("b")});
        kept("list with a comma in an element", QStringList{QStringLiteral("a, b"), QStringLiteral("c")});
        QTest::newRow("never written") << QVariant() << false << QVariant();
        // A value written and then removed must be absent both in memory and on disk.
        QTest::newRow("removed") << QVariant(false) << true << QVariant();
    }

    // The writer stays open, as a process that could be killed at any moment: the reader sees only what it has
    // already saved.
    void roundTrip() {
        QFETCH(QVariant, written);
        QFETCH(bool, removedAfterwards);
        QFETCH(QVariant, expected);

        const QTemporaryDir directory;
        QVERIFY(directory.isValid());
        // The directory does not exist yet, so the writer has to create it when it saves.
        const QString path = directory.filePath(QStringLiteral("not-yet-created/settings.ini"));

        UserDefaults writer(path);
        write(writer, written);
        if (removedAfterwards)
            writer.remove(key);
        verifyHolds(writer, expected);
        // A failing check inside verifyHolds returns only from that helper, so the test looks for
        // the failure itself and stops with a note of which read failed.
        if (QTest::currentTestFailed())
            QFAIL("read back from memory");

        // Reading a copy shows what reached the disk while the writer is still alive.
        const UserDefaults reader(copyOnDisk(path));
        verifyHolds(reader, expected);
        if (QTest::currentTestFailed())
            QFAIL("read back from the file");
    }

    void boolFromEditedFile_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("true") << QByteArray("Key=true") << QVariant(true);
        QTest::newRow("false") << QByteArray("Key=false") << QVariant(false);
        // Of these rows only the lowercase true and false parse; the others leave the key present
        // but with no bool.
        QTest::newRow("digit") << QByteArray("Key=1") << QVariant();
        QTest::newRow("word") << QByteArray("Key=yes") << QVariant();
        QTest::newRow("capitals") << QByteArray("Key=TRUE") << QVariant();
        QTest::newRow("empty") << QByteArray("Key=") << QVariant();
        QTest::newRow("list") << QByteArray("Key=true, false") << QVariant();
    }

    void boolFromEditedFile() {
        QFETCH(QByteArray, line);
        QFETCH(QVariant, expected);

        const QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + line + '\n');
        file.close();

        const UserDefaults defaults(path);
        QVERIFY(defaults.contains(key));
        if (expected.isValid())
            QCOMPARE(defaults.boolValue(key), std::optional<bool>(expected.toBool()));
        else
            QVERIFY(!defaults.boolValue(key).has_value());
    }

    void serializedValueSetsTheFileAside_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("variant") << QByteArray("Key=@Variant(\\0\\0\\0\\t\\x3f\\0\\x2\\x3)");
        QTest::newRow("date and time") << QByteArray("Key=@DateTime(\\0\\0\\0\\x10)");
        QTest::newRow("in a list") << QByteArray("Key=a, @Variant(x)");
        QTest::newRow("quoted in pieces") << QByteArray("Key=\"@Vari\"\"ant(x)\"");
        QTest::newRow("spelt with a hex escape") << QByteArray("Key=\\x40\\x56\\x1000061riant(x)");
        QTest::newRow("spelt with an octal escape") << QByteArray("Key=\\100Variant(x)");
        QTest::newRow("joined by a dropped escape") << QByteArray("Key=@Vari\\qant(x)");
        QTest::newRow("across a continued line") << QByteArray("Key=@Vari\\\r\nant(x)");
        // A marker under any key sets the whole file aside, so even the valid Key=true is lost.
        QTest::newRow("under another key") << QByteArray("Other=@Variant(x)\nKey=true");
    }

    // Reading such a value can exhaust the memory: the file is kept as "<file>.unreadable" and the defaults start
    // empty, also when the file is replaced by such a one while the defaults are open.
    void serializedValueSetsTheFileAside() {
        QFETCH(QByteArray, line);
        const QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("settings.ini"));
        const auto writeFile = [&] {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\n" + line + '\n');
        };
        // Each ignoreMessage call swallows one matching warning and makes the test fail if that
        // warning never comes, so it must come before the call that warns.
        const QRegularExpression warning(QStringLiteral("^Setting aside .*settings.ini: "));

        writeFile();
        QTest::ignoreMessage(QtWarningMsg, warning);
        UserDefaults defaults(path);
        QVERIFY(!defaults.contains(key));
        QVERIFY(QFile::exists(path + QStringLiteral(".unreadable")));
        // The original path is gone, so the file was moved aside, not copied.
        QVERIFY(!QFile::exists(path));

        defaults.setString(QStringLiteral("Name"), QStringLiteral("kept"));
        // The file is replaced behind the open defaults. The next save warns again, and the file
        // it then writes holds Flag but not the replaced contents' Key.
        writeFile();
        QTest::ignoreMessage(QtWarningMsg, warning);
        defaults.setBool(QStringLiteral("Flag"), true);
        const UserDefaults reader(copyOnDisk(path));
        QCOMPARE(reader.boolValue(QStringLiteral("Flag")), std::optional<bool>(true));
        QVERIFY(!reader.contains(key));
    }

    // When changed() is announced the change is already on disk.
    void changesAreSavedThenAnnounced() {
        const QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("settings.ini"));
        UserDefaults defaults(path);
        QSignalSpy spy(&defaults, &UserDefaults::changed);
        QVariantList seenByObserver;
        // The observer opens its own copy inside the slot, so it sees only what was on disk when
        // the signal fired.
        connect(&defaults, &UserDefaults::changed, this, [&](const QString& changedKey) {
            const UserDefaults observer(copyOnDisk(path));
            if (changedKey == u"Flag")
                seenByObserver << orInvalid(observer.boolValue(changedKey));
            else if (changedKey == u"Name")
                seenByObserver << orInvalid(observer.string(changedKey));
            else
                seenByObserver << orInvalid(observer.stringList(changedKey));
        });

        defaults.setBool(QStringLiteral("Flag"), false);
        defaults.setString(QStringLiteral("Name"), QStringLiteral("first"));
        // Setting the same value again is still saved and announced.
        defaults.setString(QStringLiteral("Name"), QStringLiteral("first"));
        defaults.setStringList(QStringLiteral("List"), {QStringLiteral("a"), QStringLiteral("b")});
        defaults.remove(QStringLiteral("Flag"));
        // Removing a key that is already gone, or was never set, announces nothing, so seven calls
        // give five announcements.
        defaults.remove(QStringLiteral("Flag"));
        defaults.remove(QStringLiteral("Never"));

        QStringList announced;
        for (const QList<QVariant>& arguments : spy)
            announced << arguments.at(0).toString();
        QCOMPARE(announced, (QStringList{QStringLiteral("Flag"), QStringLiteral("Name"), QStringLiteral("Name"),
                                         QStringLiteral("List"), QStringLiteral("Flag")}));
        QCOMPARE(seenByObserver, (QVariantList{false, QStringLiteral("first"), QStringLiteral("first"),
                                               QStringList{QStringLiteral("a"), QStringLiteral("b")}, QVariant()}));
    }

    void unsavableFileKeepsTheValueAndWarns() {
        const QTemporaryDir directory;
        // A plain file sits where a directory is needed, so no settings file can be created under
        // it.
        const QString blocker = directory.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        UserDefaults defaults(blocker + QStringLiteral("/settings.ini"));
        QSignalSpy spy(&defaults, &UserDefaults::changed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not save the settings to ")));
        // The save fails with a warning, yet the value stays in memory and changed() still fires
        // once.
        defaults.setBool(key, true);

        QCOMPARE(defaults.boolValue(key), std::optional<bool>(true));
        QCOMPARE(spy.count(), 1);
    }

    void standardFileIsUnderTheXdgConfigDirectory() {
        const QTemporaryDir configHome;
        // Kept for restoring afterwards; a null result means the variable was unset, which differs
        // from set but empty.
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        const QString path = UserDefaults::standardFilePath();
        // Restored before comparing, so a failing QCOMPARE, which returns at once, cannot leave
        // the environment changed for later tests.
        if (previous.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previous);

        // The file sits in a directory named by applicationId under the config home.
        QCOMPARE(path, configHome.path() + u'/' + QLatin1String(applicationId) + QStringLiteral("/settings.ini"));
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
