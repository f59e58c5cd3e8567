#include "platform/linux/MonitorRegistry.h"
#include "tests/support/RecordingMonitor.h"

#include <QTest>

using namespace tarnwell;
using tarnwell::testing::idleMonitorMask;

Q_DECLARE_METATYPE(tarnwell::EventMask)
Q_DECLARE_METATYPE(tarnwell::EventMaskFlag)

namespace {

// What an idle notification may stand for: every kind but a mode change.
constexpr EventMask inputKinds =
    EventMaskFlag::mouseMoved | EventMaskFlag::keyDown | EventMaskFlag::beginGesture | EventMaskFlag::scrollWheel;

} // namespace

// The registry every desktop's event tracker keeps, without a desktop: which monitors hear an event, as what, and
// what a handler that changes the registry does to the rest of the delivery.
class MonitorRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void deliversAnEventToTheMonitorsWhoseMaskHoldsIt() {
        MonitorRegistry registry;
        QList<QString> heard;
        registry.add(EventMaskFlag::keyDown, [&](EventMaskFlag) { heard.append(QStringLiteral("keys")); });
        registry.add(EventMaskFlag::keyDown | EventMaskFlag::mouseMoved,
                     [&](EventMaskFlag) { heard.append(QStringLiteral("keys and pointer")); });
        registry.add(EventMaskFlag::scrollWheel, [&](EventMaskFlag) { heard.append(QStringLiteral("wheel")); });

        registry.deliver(EventMaskFlag::keyDown);
        QCOMPARE(heard, (QList<QString>{QStringLiteral("keys"), QStringLiteral("keys and pointer")}));
        QCOMPARE(registry.wantedEvents(),
                 EventMask(EventMaskFlag::keyDown | EventMaskFlag::mouseMoved | EventMaskFlag::scrollWheel));
    }

    // Input of unknown kind is heard as the first of the mask's kinds in the order of the flags; kinds the desktop
    // cannot stand for (a mode change from an idle notification) never stand for it.
    void inputOfUnknownKindIsTheFirstKindOfTheMask_data() {
        QTest::addColumn<EventMask>("kinds");
        QTest::addColumn<EventMask>("mask");
        QTest::addColumn<std::optional<EventMaskFlag>>("expected");
        QTest::newRow("the idle controller's mask") << idleMonitorMask << idleMonitorMask
                                                    << std::optional(EventMaskFlag::mouseMoved);
        QTest::newRow("keys and the wheel")
            << idleMonitorMask << (EventMaskFlag::scrollWheel | EventMaskFlag::keyDown) << std::optional(EventMaskFlag::keyDown);
        QTest::newRow("gesture before wheel") << inputKinds << (EventMaskFlag::scrollWheel | EventMaskFlag::beginGesture)
                                              << std::optional(EventMaskFlag::beginGesture);
        QTest::newRow("mode changes, where input may be one") << idleMonitorMask << EventMask(EventMaskFlag::changeMode)
                                                              << std::optional(EventMaskFlag::changeMode);
        QTest::newRow("mode changes, where input is never one")
            << inputKinds << EventMask(EventMaskFlag::changeMode) << std::optional<EventMaskFlag>();
        QTest::newRow("gestures and mode changes, where input is never a mode change")
            << inputKinds << (EventMaskFlag::beginGesture | EventMaskFlag::changeMode)
            << std::optional(EventMaskFlag::beginGesture);
    }

    void inputOfUnknownKindIsTheFirstKindOfTheMask() {
        QFETCH(EventMask, kinds);
        QFETCH(EventMask, mask);
        QFETCH(std::optional<EventMaskFlag>, expected);
        MonitorRegistry registry;
        QList<EventMaskFlag> heard;
        registry.add(mask, [&](EventMaskFlag event) { heard.append(event); });

        registry.deliverInputOfUnknownKind(kinds);
        QCOMPARE(heard, expected ? QList{*expected} : QList<EventMaskFlag>{});
    }

    // The idle controller removes its monitor from inside its handler; another monitor may go with it.
    void aMonitorRemovedDuringADeliveryIsNotCalled_data() {
        QTest::addColumn<bool>("unknownKind");
        QTest::newRow("an event") << false;
        QTest::newRow("input of unknown kind") << true;
    }

    void aMonitorRemovedDuringADeliveryIsNotCalled() {
        QFETCH(bool, unknownKind);
        MonitorRegistry registry;
        QList<QString> heard;
        MonitorToken first = 0, second = 0, third = 0;
        first = registry.add(EventMaskFlag::keyDown, [&](EventMaskFlag) {
            heard.append(QStringLiteral("first"));
            QVERIFY(registry.remove(first));
            QVERIFY(registry.remove(second));
            registry.add(EventMaskFlag::keyDown, [&](EventMaskFlag) { heard.append(QStringLiteral("added")); });
        });
        second = registry.add(EventMaskFlag::keyDown, [&](EventMaskFlag) { heard.append(QStringLiteral("second")); });
        third = registry.add(EventMaskFlag::keyDown, [&](EventMaskFlag) { heard.append(QStringLiteral("third")); });
        QVERIFY(first != second && second != third && first != third);

        const auto deliver = [&] {
            if (unknownKind)
                registry.deliverInputOfUnknownKind(idleMonitorMask);
            else
                registry.deliver(EventMaskFlag::keyDown);
        };
        deliver();
        // A monitor added during the delivery hears the next one.
        QCOMPARE(heard, (QList<QString>{QStringLiteral("first"), QStringLiteral("third")}));
        deliver();
        QCOMPARE(heard, (QList<QString>{QStringLiteral("first"), QStringLiteral("third"), QStringLiteral("third"),
                                        QStringLiteral("added")}));
        QCOMPARE(registry.size(), std::size_t(2));
        QVERIFY(!registry.remove(first));
    }
};

QTEST_GUILESS_MAIN(MonitorRegistryTest)
#include "tst_monitorregistry.moc"
