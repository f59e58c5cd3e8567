#include "platform/linux/ActivatedApplications.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/LiveDesktopEntryIndex.h"
#include "tests/platform/InstalledApplications.h"

#include <QTest>

using namespace tarnwell;
using tarnwell::testing::InstalledApplications;

namespace {

// Changes are read a second after they settle, on a loaded machine later.
constexpr int patience = 30000;

QByteArray application(const QByteArray& keys) {
    return "[Desktop Entry]\nType=Application\n" + keys + "\n";
}

// Sets the session's language for the life of the object and restores what was there.
class SessionLanguage {
public:
    explicit SessionLanguage(const QByteArray& locale)
        : language_(qgetenv("LANGUAGE")), all_(qgetenv("LC_ALL")), hadLanguage_(qEnvironmentVariableIsSet("LANGUAGE")),
          hadAll_(qEnvironmentVariableIsSet("LC_ALL")) {
        qunsetenv("LANGUAGE");
        qputenv("LC_ALL", locale);
    }
    ~SessionLanguage() {
        restore("LANGUAGE", hadLanguage_, language_);
        restore("LC_ALL", hadAll_, all_);
    }

private:
    static void restore(const char* name, bool wasSet, const QByteArray& value) {
        if (wasSet)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QByteArray language_, all_;
    bool hadLanguage_, hadAll_;
};

} // namespace

class TestDesktopEntryIndex : public QObject {
    Q_OBJECT

private slots:
    // The window's process says which program runs (/proc/<pid>/exe); the entry whose Exec starts it is found.
    void findsTheEntryThatStartsAProgram_data() {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("found");

        QTest::newRow("quoted path with spaces")
            << QByteArray(R"(Exec="/opt/My Apps/bin/tool" --new-window %U)") << "/opt/My Apps/bin/tool" << true;
        // Twice escaped: the key file's \\ first, then the quoting rules of Exec (\" \$ \\ inside quotes).
        QTest::newRow("escaped quote, dollar and backslash")
            << QByteArray(R"(Exec="/opt/say \\"hi\\"/\\$HOME/a\\\\b/tool" %F)") << R"(/opt/say "hi"/$HOME/a\b/tool)"
            << true;
        QTest::newRow("plain path with arguments")
            << QByteArray("Exec=/usr/bin/tool --flag %u") << "/usr/bin/tool" << true;
        QTest::newRow("program on the PATH, by its file name")
            << QByteArray("Exec=tool %U") << "/usr/lib/tool/tool" << true;
        QTest::newRow("another program") << QByteArray("Exec=/usr/bin/tool") << "/usr/bin/toolkit" << false;
    }

    void findsTheEntryThatStartsAProgram() {
        QFETCH(QByteArray, exec);
        QFETCH(QString, program);
        QFETCH(bool, found);
        InstalledApplications applications;
        applications.install(QStringLiteral("org.example.Tool.desktop"), application("Name=Tool\n" + exec));

        const auto entry = DesktopEntryIndex().findByExecutable(program);

        QCOMPARE(entry.has_value(), found);
        if (found)
            QCOMPARE(entry->id, QStringLiteral("org.example.Tool"));
    }

    void namesTheApplicationInTheSessionLanguage_data() {
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("expected");

        const QByteArray serbian = "Name=Serbian Notes\nName[sr]=Српске белешке\nName[sr@latin]=Srpske beleške\n";
        QTest::newRow("language with a modifier")
            << serbian << QByteArray("sr_RS.UTF-8@latin") << QStringLiteral("Srpske beleške");
        QTest::newRow("language without the modifier")
            << serbian << QByteArray("sr_RS.UTF-8") << QStringLiteral("Српске белешке");
        QTest::newRow("country falls back to the language") << QByteArray("Name=Calculator\nName[de]=Rechner\n")
                                                            << QByteArray("de_CH.UTF-8") << QStringLiteral("Rechner");
        QTest::newRow("untranslated") << QByteArray("Name=Calculator\nName[de]=Rechner\n") << QByteArray("fr_FR.UTF-8")
                                      << QStringLiteral("Calculator");
        QTest::newRow("escapes") << QByteArray(R"(Name=\sAC\\DC\tLive)") << QByteArray("C")
                                 << QStringLiteral(" AC\\DC\tLive");
    }

    void namesTheApplicationInTheSessionLanguage() {
        QFETCH(QByteArray, names);
        QFETCH(QByteArray, locale);
        QFETCH(QString, expected);
        InstalledApplications applications;
        applications.install(QStringLiteral("notes.desktop"), application("Exec=notes\n" + names));
        const SessionLanguage language(locale);

        const auto entry = DesktopEntryIndex().findById(QStringLiteral("notes"));

        QVERIFY(entry);
        QCOMPARE(entry->name, expected);
    }

    // Which entry, if any, is the application "tool" when the user and the system both have one.
    void theUsersEntryHidesTheSystemOne_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("expected"); // empty: no application

        const QByteArray system = application("Name=System Tool\nExec=tool");
        QTest::newRow("user's entry") << application("Name=My Tool\nExec=tool") << system << QStringLiteral("My Tool");
        QTest::newRow("removed by the user")
            << application("Name=System Tool\nExec=tool\nHidden=true") << system << QString();
        QTest::newRow("only the system's") << QByteArray() << system << QStringLiteral("System Tool");
    }

    void theUsersEntryHidesTheSystemOne() {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(QString, expected);
        InstalledApplications applications;
        if (!user.isEmpty())
            applications.install(QStringLiteral("tool.desktop"), user);
        applications.installForAllUsers(QStringLiteral("tool.desktop"), system);

        const auto entry = DesktopEntryIndex().findById(QStringLiteral("tool"));

        QCOMPARE(entry ? entry->name : QString(), expected);
    }

    // Applications installed while the program runs: where the entry lands, and what exists there before.
    void anApplicationInstalledLaterIsNamed_data() {
        QTest::addColumn<QString>("userSubfolder"); // the user's data folder below a private one; made by the install
        QTest::addColumn<bool>("forAllUsers");
        QTest::addColumn<QString>("path"); // under applications/
        QTest::addColumn<QString>("id");

        QTest::newRow("user's applications folder made later") << QString() << false << "tool.desktop"
                                                               << "tool";
        QTest::newRow("user's data folder made later, two levels down") << ".local/share" << false << "tool.desktop"
                                                                        << "tool";
        QTest::newRow("vendor subfolder made later") << QString() << false << "vendor/tool.desktop"
                                                     << "vendor-tool";
        QTest::newRow("system's applications folder made later") << QString() << true << "tool.desktop"
                                                                 << "tool";
    }

    void anApplicationInstalledLaterIsNamed() {
        QFETCH(QString, userSubfolder);
        QFETCH(bool, forAllUsers);
        QFETCH(QString, path);
        QFETCH(QString, id);
        InstalledApplications applications(userSubfolder);
        const LiveDesktopEntryIndex index;
        QVERIFY(!index.current().findById(id));

        const QByteArray entry = application("Name=Tool\nExec=tool");
        if (forAllUsers)
            applications.installForAllUsers(path, entry);
        else
            applications.install(path, entry);

        QTRY_VERIFY_WITH_TIMEOUT(index.current().findById(id), patience);
        QCOMPARE(index.current().findById(id)->name, QStringLiteral("Tool"));
    }

    // Once the folders exist: a second application, a changed name (an update replaces the file), a removal.
    void theIndexFollowsEachChange() {
        InstalledApplications applications;
        applications.install(QStringLiteral("editor.desktop"), application("Name=Editor\nExec=editor"));
        const LiveDesktopEntryIndex index;
        const auto nameOf = [&index](const QString& id) {
            const auto entry = index.current().findById(id);
            return entry ? entry->name : QString();
        };
        QCOMPARE(nameOf(QStringLiteral("editor")), QStringLiteral("Editor"));

        applications.install(QStringLiteral("tool.desktop"), application("Name=Tool\nExec=tool"));
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QStringLiteral("tool")), QStringLiteral("Tool"), patience);

        applications.uninstall(QStringLiteral("editor.desktop"));
        applications.install(QStringLiteral("editor.desktop"), application("Name=Editor 2\nExec=editor"));
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QStringLiteral("editor")), QStringLiteral("Editor 2"), patience);

        applications.uninstall(QStringLiteral("tool.desktop"));
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QStringLiteral("tool")), QString(), patience);
    }

    // The workspace that started before the install names the window by the new entry, not by its class.
    void aWorkspaceNamesAWindowByAnEntryInstalledAfterItStarted() {
        InstalledApplications applications;
        NotificationCenter center;
        ActivatedApplications workspace(center);
        const auto frontmostAfterActivating = [&workspace] {
            workspace.windowActivated({QStringLiteral("org.example.Editor"), {}, QStringLiteral("editor-bin"), {}}, 0);
            return workspace.frontmost();
        };
        QCOMPARE(frontmostAfterActivating(),
                 std::optional(RunningApplication{QStringLiteral("editor-bin"), QStringLiteral("editor-bin")}));

        applications.install(QStringLiteral("org.example.Editor.desktop"), application("Name=Example Editor\nExec=ed"));

        QTRY_COMPARE_WITH_TIMEOUT(
            frontmostAfterActivating(),
            std::optional(RunningApplication{QStringLiteral("Example Editor"), QStringLiteral("org.example.Editor")}),
            patience);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntryIndex)
#include "tst_desktopentryindex.moc"
