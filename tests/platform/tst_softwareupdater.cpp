/*
 * Checks that SoftwareUpdater allows checks only after startUpdater, and that a check shows one
 * non-modal message box naming the installed version from the configuration. A second check while
 * that box is open does nothing. Dismissing the box, whether by OK or by closing it, allows checks
 * again. Each change is reported through canCheckForUpdatesChanged. It also checks that
 * StandardUpdaterController starts its updater only when built with true.
 */
#include "platform/update/StandardUpdaterController.h"
#include "tracking/configuration/Configuration.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarnwell;

// Registers the metatype so that std::optional<QString> can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Only the installed version is read by the updater.
std::unique_ptr<Configuration> configurationWithVersion(const std::optional<QString>& version) {
    nlohmann::json dictionary = nlohmann::json::object();
    // When no version is given the key is left out entirely, which gives the "unknown version"
    // text tested below.
    if (version)
        dictionary["CFBundleShortVersionString"] = version->toStdString();
    // The lambda captures its own copy of the dictionary, so the configuration outlives this
    // function's local.
    return std::make_unique<Configuration>([dictionary] { return dictionary; });
}

// Only message boxes that are shown count, so a dismissed box drops out of the list even while the
// object still exists.
QList<QMessageBox*> visibleDialogs() {
    QList<QMessageBox*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            dialogs.append(box);
    return dialogs;
}

} // namespace

class SoftwareUpdaterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Configuration> configuration = configurationWithVersion(QStringLiteral("1.4.2"));

private slots:
    void mayCheckOnlyOnceStarted() {
        SoftwareUpdater updater(*configuration);
        QSignalSpy changes(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);
        QCOMPARE(updater.property("canCheckForUpdates").toBool(), false);

        // Before startUpdater a check opens nothing.
        updater.checkForUpdates();
        QVERIFY(visibleDialogs().isEmpty());

        updater.startUpdater();
        // Starting twice emits only one change, to true.
        updater.startUpdater();
        QCOMPARE(updater.property("canCheckForUpdates").toBool(), true);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
    }

    void checkShowsTheInstalledVersion_data() {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("version") << std::optional(QStringLiteral("1.4.2"))
                                 << QStringLiteral("You have version 1.4.2 of Tarnwell installed.");
        QTest::newRow("no version") << std::optional<QString>()
                                    << QStringLiteral("You have an unknown version of Tarnwell installed.");
    }

    void checkShowsTheInstalledVersion() {
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, expectedText);
        const auto versioned = configurationWithVersion(version);
        SoftwareUpdater updater(*versioned);
        updater.startUpdater();

        updater.checkForUpdates();

        const QList<QMessageBox*> dialogs = visibleDialogs();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0]->windowTitle(), QStringLiteral("Check for Updates"));
        // The box must not block the rest of the application while it is open.
        QCOMPARE(dialogs[0]->windowModality(), Qt::NonModal);
        QCOMPARE(dialogs[0]->text(), expectedText);
        QVERIFY(dialogs[0]->informativeText().contains(QStringLiteral("package manager")));
    }

    void oneCheckAtATime_data() {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("OK pressed") << false;
        QTest::newRow("window closed") << true;
    }

    void oneCheckAtATime() {
        QFETCH(bool, closeWindow);
        SoftwareUpdater updater(*configuration);
        updater.startUpdater();
        QSignalSpy changes(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);

        updater.checkForUpdates();
        QCOMPARE(updater.canCheckForUpdates(), false);
        QMessageBox* dialog = visibleDialogs().value(0);
        QVERIFY(dialog);

        // A second check reuses the open box: the list is unchanged and no further change signal
        // is emitted.
        updater.checkForUpdates();
        QCOMPARE(visibleDialogs(), QList{dialog});
        QCOMPARE(changes.count(), 1);

        // Both ways of dismissing must re-enable checks, raising the change count to two.
        if (closeWindow)
            dialog->close();
        else
            dialog->button(QMessageBox::Ok)->click();
        QVERIFY(visibleDialogs().isEmpty());
        QCOMPARE(updater.canCheckForUpdates(), true);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toBool(), true);

        updater.checkForUpdates();
        QCOMPARE(visibleDialogs().size(), 1);
        QCOMPARE(updater.canCheckForUpdates(), false);
    }

    void controllerStartsItsUpdaterWhenAsked_data() {
        QTest::addColumn<bool>("startingUpdater");
        QTest::newRow("started") << true;
        QTest::newRow("not started") << false;
    }

    void controllerStartsItsUpdaterWhenAsked() {
        QFETCH(bool, startingUpdater);
        StandardUpdaterController controller(startingUpdater, *configuration);
        QCOMPARE(controller.updater().canCheckForUpdates(), startingUpdater);
    }
};

QTEST_MAIN(SoftwareUpdaterTest)
#include "tst_softwareupdater.moc"
