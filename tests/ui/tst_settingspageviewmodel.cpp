/*
 * Tests the settings page view model through SettingsHarness, which holds the user defaults, opens
 * and closes the page and settles the refresh each opening requests. Each test seeds values under
 * the privacy keys, opens the page over the categories a and b with openPage, then either reads
 * the share switch and category rows or calls a setter and watches the defaults and the model's
 * signals. A switch's state depends only on what the defaults hold. Whether the category switches
 * can be used also depends on whether the current opening's refresh succeeded. The row helpers
 * turn the rows' maps into boolean lists in row order, so a whole table of switches compares in
 * one check.
 */
#include "sync/privacy/PrivacySettings.h"
#include "tests/ui/harness/SettingsHarness.h"

#include <QSignalSpy>
#include <QTest>

using tarnwell::ApprovedList;
using tarnwell::SettingsPageViewModel;
using tarnwell::testing::SettingsHarness;
namespace privacyKeys = tarnwell::privacyKeys;

namespace {

// Pending leaves the opening's refresh outstanding, so a test can settle it later with
// harness.completeRefresh.
enum class Refresh { Succeeded, Failed, Pending };

// QString forms of the privacy keys. They seed the store and are compared with the key each
// defaults changed signal carries, as in the order check of
// shareSwitchWritesTheChoiceAndMarksItPending.
const QString shareKey = QLatin1String(privacyKeys::shareUnlistedTime);
const QString shareUnsyncedKey = QLatin1String(privacyKeys::shareUnlistedTimeUnsynced);
const QString optInsKey = QLatin1String(privacyKeys::sensitiveCategoryOptIns);
const QString optInsUnsyncedKey = QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced);

// Opens the page on the categories a and b and settles its refresh.
SettingsPageViewModel& openPage(SettingsHarness& harness, Refresh refresh) {
    // Set before open. The tests expect two rows in this order, so index 0 is a and index 1 is b
    // in every boolean list below.
    harness.categories = {{QStringLiteral("a"), QStringLiteral("Alpha")}, {QStringLiteral("b"), QStringLiteral("Beta")}};
    harness.open();
    // With Pending the page is returned while its refresh is still outstanding. Otherwise the
    // refresh is settled as succeeded or failed before any assertion runs.
    if (refresh != Refresh::Pending)
        harness.completeRefresh(refresh == Refresh::Succeeded);
    return *harness.viewModel();
}

// One row as a map with keys such as isOn and isDisabled; at() requires the index to be within the
// rows.
QVariantMap row(const SettingsPageViewModel& model, qsizetype index) {
    return model.sensitiveCategoryRows().at(index).toMap();
}

// The isOn flag of every row in row order. A row without the key reads false, because an invalid
// QVariant converts to false.
QList<bool> rowsOn(const SettingsPageViewModel& model) {
    QList<bool> on;
    for (const QVariant& row : model.sensitiveCategoryRows())
        on << row.toMap().value(QStringLiteral("isOn")).toBool();
    return on;
}

QList<bool> rowsDisabled(const SettingsPageViewModel& model) {
    QList<bool> disabled;
    for (const QVariant& row : model.sensitiveCategoryRows())
        disabled << row.toMap().value(QStringLiteral("isDisabled")).toBool();
    return disabled;
}

} // namespace

// Lets Refresh travel through QVariant, which QTest::addColumn<Refresh> and QFETCH need.
Q_DECLARE_METATYPE(Refresh)

class TestSettingsPageViewModel : public QObject {
    Q_OBJECT

private slots:
    // The share switch depends on the stored value alone, never on the refresh.
    void shareSwitchFollowsTheStoredValue_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Refresh>("refresh");
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<bool>("isDisabled");

        // With nothing stored, the switch is off and disabled even after a successful refresh.
        // With a stored value of either kind it is usable, even while the refresh is pending or
        // after it fails.
        QTest::newRow("absent, refreshed") << QVariant() << Refresh::Succeeded << false << true;
        QTest::newRow("true, refresh pending") << QVariant(true) << Refresh::Pending << true << false;
        QTest::newRow("false, refresh failed") << QVariant(false) << Refresh::Failed << false << false;
    }

    void shareSwitchFollowsTheStoredValue() {
        QFETCH(QVariant, stored);
        QFETCH(Refresh, refresh);
        SettingsHarness harness;
        harness.store(shareKey, stored);

        const SettingsPageViewModel& model = openPage(harness, refresh);

        // QTEST compares with the named column of the current data row.
        QTEST(model.shareUnlistedTime(), "isOn");
        QTEST(model.isShareSwitchDisabled(), "isDisabled");
    }

    // The category switches show the stored opt-ins, and are usable only when opt-ins are stored and this opening's
    // refresh succeeded.
    void categorySwitches_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Refresh>("refresh");
        QTest::addColumn<QList<bool>>("isOn");
        QTest::addColumn<bool>("isDisabled");

        // Both rows off, the state when nothing or nothing matching is stored.
        const QList<bool> none{false, false};
        QTest::newRow("none stored, refreshed") << QVariant() << Refresh::Succeeded << none << true;
        QTest::newRow("none stored, refresh failed") << QVariant() << Refresh::Failed << none << true;
        QTest::newRow("none stored, refresh pending") << QVariant() << Refresh::Pending << none << true;
        // Stored opt-ins still show as on when the refresh failed, but the switches stay disabled
        // until a refresh of this opening succeeds.
        QTest::newRow("a,b stored, refresh failed") << QVariant(QStringLiteral("a,b")) << Refresh::Failed
                                                    << QList<bool>{true, true} << true;
        QTest::newRow("a,b stored, refresh pending") << QVariant(QStringLiteral("a,b")) << Refresh::Pending
                                                     << QList<bool>{true, true} << true;
        QTest::newRow("a stored, refreshed") << QVariant(QStringLiteral("a")) << Refresh::Succeeded
                                             << QList<bool>{true, false} << false;
        // Stored but empty: the service said "no opt-ins", which can be changed.
        QTest::newRow("empty stored, refreshed") << QVariant(QString()) << Refresh::Succeeded << none << false;
        // Slugs are compared case-sensitively: "A" turns on neither row, so only b is on.
        QTest::newRow("slugs match exactly") << QVariant(QStringLiteral("A,b")) << Refresh::Succeeded
                                             << QList<bool>{false, true} << false;
    }

    void categorySwitches() {
        QFETCH(QVariant, stored);
        QFETCH(Refresh, refresh);
        QFETCH(bool, isDisabled);
        SettingsHarness harness;
        harness.store(optInsKey, stored);

        const SettingsPageViewModel& model = openPage(harness, refresh);

        QTEST(rowsOn(model), "isOn");
        // All rows share one disabled state, so a single column covers both.
        QCOMPARE(rowsDisabled(model), (QList<bool>{isDisabled, isDisabled}));
        // True only when this opening's refresh succeeded, whatever is stored.
        QCOMPARE(model.sensitiveOptInsAreCurrent(), refresh == Refresh::Succeeded);
    }

    // The value is written before the pending mark, so an observer of the value already sees it pending.
    void shareSwitchWritesTheChoiceAndMarksItPending_data() {
        QTest::addColumn<bool>("value");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void shareSwitchWritesTheChoiceAndMarksItPending() {
        QFETCH(bool, value);
        SettingsHarness harness;
        // The opposite of the value is stored first, so the setter makes a real change and the
        // model announces it.
        harness.store(shareKey, !value);
        SettingsPageViewModel& model = openPage(harness, Refresh::Succeeded);
        // Records every write to the defaults with the key as the first argument, in the order of
        // the writes.
        QSignalSpy written(&harness.defaults(), &tarnwell::UserDefaults::changed);
        QSignalSpy shown(&model, &SettingsPageViewModel::shareUnlistedTimeChanged);

        model.setShareUnlistedTime(value);

        QCOMPARE(harness.storedBool(shareKey), QVariant(value));
        QCOMPARE(harness.storedBool(shareUnsyncedKey), QVariant(true));
        // Exactly two writes, the choice first and the pending mark second.
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0][0], shareKey);
        QCOMPARE(written[1][0], shareUnsyncedKey);
        QCOMPARE(model.shareUnlistedTime(), value);
        // Two writes but only one announcement: the write of the pending mark does not change what
        // the switch shows.
        QCOMPARE(shown.size(), 1);
    }

    void categorySwitchWritesTheOptInsAndMarksThemPending_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QList<bool>>("isOn");

        // The stored string is a comma-joined list of slugs: turning b on beside "a" writes "a,b".
        // Turning off the last one writes an empty string, which counts as stored.
        QTest::newRow("b on beside a") << "a" << "b" << true << "a,b" << QList<bool>{true, true};
        QTest::newRow("a off") << "a,b" << "a" << false << "b" << QList<bool>{false, true};
        QTest::newRow("last one off") << "a" << "a" << false << "" << QList<bool>{false, false};
    }

    void categorySwitchWritesTheOptInsAndMarksThemPending() {
        QFETCH(QString, stored);
        QFETCH(QString, slug);
        QFETCH(bool, value);
        SettingsHarness harness;
        harness.store(optInsKey, stored);
        SettingsPageViewModel& model = openPage(harness, Refresh::Succeeded);
        QSignalSpy rowsChanged(&model, &SettingsPageViewModel::sensitiveCategoryRowsChanged);

        model.setOptIn(slug, value);

        QTEST(harness.storedString(optInsKey).toString(), "written");
        QCOMPARE(harness.storedBool(optInsUnsyncedKey), QVariant(true));
        // One rows announcement per setOptIn, after the opt-ins and the pending mark are written.
        QCOMPARE(rowsChanged.size(), 1);
        QTEST(rowsOn(model), "isOn");
    }

    // The page follows the user defaults: a reply that supplies a setting while the page is open shows at once.
    void settingsStoredLaterShowAtOnce() {
        SettingsHarness harness;
        SettingsPageViewModel& model = openPage(harness, Refresh::Succeeded);
        QSignalSpy shareChanged(&model, &SettingsPageViewModel::shareUnlistedTimeChanged);
        QSignalSpy rowsChanged(&model, &SettingsPageViewModel::sensitiveCategoryRowsChanged);

        // These write only to the defaults; the page picks up the change through the defaults'
        // signals, without a new refresh.
        tarnwell::applyServerShareUnlistedTime(true, harness.defaults());
        tarnwell::applyServerSensitiveCategoryOptIns(QStringList{QStringLiteral("b")}, harness.defaults());

        QCOMPARE(shareChanged.size(), 1);
        QVERIFY(model.shareUnlistedTime());
        QVERIFY(!model.isShareSwitchDisabled());
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(rowsOn(model), (QList<bool>{false, true}));
        QCOMPARE(rowsDisabled(model), (QList<bool>{false, false}));

        // Writes that change nothing the page shows announce nothing.
        harness.store(shareKey, true);
        // hidden matches no row, so the rows still show only b on and nothing is announced.
        harness.store(optInsKey, QStringLiteral("b,hidden"));
        // A key the page does not show.
        harness.store(QStringLiteral("UserName"), QStringLiteral("Ada"));
        QCOMPARE(shareChanged.size(), 1);
        QCOMPARE(rowsChanged.size(), 1);

        // A reply without opt-ins returns them to unset: the switches go off and disabled.
        tarnwell::applyServerSensitiveCategoryOptIns(std::nullopt, harness.defaults());
        // Going from stored to unset changes the disabled state, so the rows are announced again.
        QCOMPARE(rowsChanged.size(), 2);
        QCOMPARE(rowsOn(model), (QList<bool>{false, false}));
        QCOMPARE(rowsDisabled(model), (QList<bool>{true, true}));
    }

    void refreshOutcomeIsAnnounced() {
        SettingsHarness harness;
        harness.store(optInsKey, QStringLiteral("a"));
        SettingsPageViewModel& model = openPage(harness, Refresh::Pending);
        QSignalSpy currentChanged(&model, &SettingsPageViewModel::sensitiveOptInsAreCurrentChanged);
        QSignalSpy rowsChanged(&model, &SettingsPageViewModel::sensitiveCategoryRowsChanged);

        // Success flips sensitiveOptInsAreCurrent and the rows' disabled flags, so both signals
        // fire once.
        harness.completeRefresh(true);

        QVERIFY(model.sensitiveOptInsAreCurrent());
        QCOMPARE(currentChanged.size(), 1);
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(row(model, 0).value(QStringLiteral("isDisabled")), QVariant(false));
    }

    // Each opening refreshes anew; the result of a page already dropped reaches nobody, not even the page that
    // replaced it.
    void refreshResultAfterThePageWentChangesNothing() {
        SettingsHarness harness;
        harness.store(optInsKey, QStringLiteral("a"));
        // The first page's refresh stays outstanding when the page is closed.
        openPage(harness, Refresh::Pending);
        harness.close();
        SettingsPageViewModel& reopened = openPage(harness, Refresh::Pending);
        // One outstanding refresh per opening: the first page's refresh and the reopened page's
        // refresh.
        QCOMPARE(harness.pendingRefreshCount(), 2);
        QSignalSpy currentChanged(&reopened, &SettingsPageViewModel::sensitiveOptInsAreCurrentChanged);

        // The first completion settles the first page's refresh, so the reopened page is unchanged
        // and no signal fires.
        harness.completeRefresh(true);
        QVERIFY(!reopened.sensitiveOptInsAreCurrent());
        QCOMPARE(currentChanged.size(), 0);

        harness.completeRefresh(true);
        QVERIFY(reopened.sensitiveOptInsAreCurrent());
        QCOMPARE(currentChanged.size(), 1);
    }

    void learnMoreOpensThePrivacyGuideAndBackClosesThePage() {
        SettingsHarness harness;
        SettingsPageViewModel& model = openPage(harness, Refresh::Succeeded);

        model.openPrivacyGuide();
        // The harness records each opened link instead of opening it.
        QCOMPARE(harness.openedLinks(), QStringList{harness.privacyGuideURL().toString()});
        QCOMPARE(harness.backCount(), 0);

        // Back is counted by the harness and opens no further link.
        model.back();
        QCOMPARE(harness.backCount(), 1);
        QCOMPARE(harness.openedLinks().size(), 1);
    }
};

// The tests need an application object but no GUI.
QTEST_GUILESS_MAIN(TestSettingsPageViewModel)
#include "tst_settingspageviewmodel.moc"
