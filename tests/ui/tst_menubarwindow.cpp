#include "ui/menubar/MenuBarExtraButton.h"
#include "ui/menubar/MenuBarExtraWindowToggle.h"
#include "ui/menubar/WindowResignObserver.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tarnwell;

namespace {

// A status item's button that only counts its clicks.
class CountingButton final : public StatusItemButton {
public:
    explicit CountingButton(bool on) : on_(on) {}

    bool isOn() const override { return on_; }
    void performClick() override { ++clicks; }

    int clicks = 0;

private:
    bool on_;
};

// One status item of a toggle case: its class name, and its button's state; no button when `button` is empty.
struct ItemCase {
    QString className;
    std::optional<bool> button;
};

// A window with a resign observer that counts the times its action ran.
struct ObservedWindow {
    explicit ObservedWindow(Qt::WindowFlags flags) {
        window.setFlags(flags);
        observer.perform = [this] { ++performed; };
        observer.setWindow(&window);
    }

    QWindow window;
    WindowResignObserver observer;
    int performed = 0;
};

} // namespace

Q_DECLARE_METATYPE(QList<ItemCase>)

class MenuBarWindowTest : public QObject {
    Q_OBJECT

private slots:
    void toggleClicksTheItemTheRuleChooses_data() {
        QTest::addColumn<QList<ItemCase>>("items");
        // The index of the one item clicked, -1 for none.
        QTest::addColumn<int>("clicked");
        const QString item = QStringLiteral("StatusItem");
        const QString replicant = QStringLiteral("StatusItemReplicant");

        QTest::newRow("one closed item opens") << QList<ItemCase>{{item, false}} << 0;
        QTest::newRow("one open item closes") << QList<ItemCase>{{item, true}} << 0;
        QTest::newRow("replicant copy left out") << QList<ItemCase>{{replicant, false}, {item, false}} << 1;
        QTest::newRow("open replicant left out while an original exists")
            << QList<ItemCase>{{replicant, true}, {item, false}} << 1;
        QTest::newRow("only replicants: all kept") << QList<ItemCase>{{replicant, false}} << 0;
        QTest::newRow("two closed items: nothing") << QList<ItemCase>{{item, false}, {item, false}} << -1;
        QTest::newRow("first open of several closes")
            << QList<ItemCase>{{item, false}, {item, true}, {item, true}} << 1;
        QTest::newRow("item without a button skipped") << QList<ItemCase>{{item, std::nullopt}, {item, false}} << 1;
        QTest::newRow("no item") << QList<ItemCase>{} << -1;
        QTest::newRow("no button at all") << QList<ItemCase>{{item, std::nullopt}} << -1;
    }

    void toggleClicksTheItemTheRuleChooses() {
        QFETCH(QList<ItemCase>, items);
        QFETCH(int, clicked);

        std::vector<std::unique_ptr<CountingButton>> buttons;
        std::vector<StatusItem> statusItems;
        for (const ItemCase& item : items) {
            buttons.push_back(item.button ? std::make_unique<CountingButton>(*item.button) : nullptr);
            statusItems.push_back({item.className, buttons.back().get()});
        }

        toggleMenuBarExtraWindow(statusItems);

        for (std::size_t index = 0; index < buttons.size(); ++index) {
            if (buttons[index])
                QCOMPARE(buttons[index]->clicks, int(index) == clicked ? 1 : 0);
        }
    }

    void buttonOpensAndClosesItsWindow() {
        QWindow window;
        MenuBarExtraButton button(&window);
        QVERIFY(!button.isOn());

        button.performClick();
        QVERIFY(window.isVisible());
        QVERIFY(button.isOn());
        QVERIFY(QTest::qWaitForWindowActive(&window));

        button.performClick();
        QVERIFY(!window.isVisible());
        QVERIFY(!button.isOn());
    }

    void buttonOfAClosedWindowDoesNothing() {
        auto window = std::make_unique<QWindow>();
        MenuBarExtraButton button(window.get());
        window.reset();
        QVERIFY(!button.isOn());
        button.performClick();
    }

    // Deactivation and hiding each end a menu-like window's turn as the user's window; the action runs once per
    // turn.
    void resignObserverRunsOncePerLoss() {
        ObservedWindow observed(Qt::Tool | Qt::FramelessWindowHint);
        QWindow other;

        showAndActivate(observed.window);
        showAndActivate(other);
        QCOMPARE(observed.performed, 1);

        // Hidden while already inactive: the loss was told already.
        observed.window.hide();
        QCOMPARE(observed.performed, 1);

        showAndActivate(observed.window);
        observed.window.hide();
        QCOMPARE(observed.performed, 2);

        // Closing is hiding too.
        showAndActivate(observed.window);
        observed.window.close();
        QCOMPARE(observed.performed, 3);
    }

    // A window under the tray icon is a menu: the user turning to another window dismisses it. A normal window (the
    // one shown where there is no tray) is no menu: looking at another window dismisses nothing, hiding it does.
    void resignObserverDismissesOnFocusLossOnlyAMenuLikeWindow_data() {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<int>("performedOnFocusLoss");

        QTest::newRow("tool window under the icon") << (Qt::Tool | Qt::FramelessWindowHint) << 1;
        QTest::newRow("normal window") << Qt::WindowFlags(Qt::Window) << 0;
    }

    void resignObserverDismissesOnFocusLossOnlyAMenuLikeWindow() {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(int, performedOnFocusLoss);
        ObservedWindow observed(flags);
        QWindow other;

        showAndActivate(observed.window);
        showAndActivate(other);
        QCOMPARE(observed.performed, performedOnFocusLoss);

        observed.window.hide();
        QCOMPARE(observed.performed, 1);
    }

    // A window manager may refuse the window the focus; hiding it still ends its turn.
    void resignObserverReportsHidingAWindowThatWasNeverActive() {
        ObservedWindow observed(Qt::Window | Qt::WindowDoesNotAcceptFocus);
        observed.window.show();
        observed.window.hide();
        QCOMPARE(observed.performed, 1);
    }

    void resignObserverFollowsTheWindowItMovesTo() {
        QWindow first;
        QWindow second;
        second.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        QWindow third;
        WindowResignObserver observer;
        int performed = 0;
        observer.perform = [&] { ++performed; };
        observer.setWindow(&first);
        observer.setWindow(&second);

        showAndActivate(first);
        showAndActivate(third);
        first.hide();
        QCOMPARE(performed, 0);

        showAndActivate(second);
        showAndActivate(third);
        QCOMPARE(performed, 1);

        observer.setWindow(nullptr);
        showAndActivate(second);
        second.hide();
        QCOMPARE(performed, 1);
    }

private:
    static void showAndActivate(QWindow& window) {
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

QTEST_MAIN(MenuBarWindowTest)
#include "tst_menubarwindow.moc"
