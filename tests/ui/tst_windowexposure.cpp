#include "ui/theme/WindowExposure.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace tarnwell;

class TestWindowExposure : public QObject {
    Q_OBJECT

private slots:
    void followsItsWindow();
};

// Exposed exactly while the window it follows is: through showing and hiding, a change of window, and the window's
// end. Each change is signalled once.
void TestWindowExposure::followsItsWindow() {
    WindowExposure exposure;
    QSignalSpy changes(&exposure, &WindowExposure::isExposedChanged);
    QVERIFY(!exposure.isExposed());

    QWindow first;
    exposure.setWindow(&first);
    QVERIFY(!exposure.isExposed());
    first.show();
    QTRY_VERIFY(exposure.isExposed());
    first.hide();
    QTRY_VERIFY(!exposure.isExposed());
    first.show();
    QTRY_VERIFY(exposure.isExposed());
    QCOMPARE(changes.count(), 3);

    auto second = std::make_unique<QWindow>();
    exposure.setWindow(second.get());
    QVERIFY(!exposure.isExposed());
    second->show();
    QTRY_VERIFY(exposure.isExposed());
    // The window it no longer follows goes unnoticed.
    first.hide();
    QTRY_VERIFY(!first.isExposed());
    QVERIFY(exposure.isExposed());
    QCOMPARE(changes.count(), 5);

    second.reset();
    QVERIFY(!exposure.isExposed());
    QCOMPARE(exposure.window(), nullptr);
    QCOMPARE(changes.count(), 6);
}

QTEST_MAIN(TestWindowExposure)
#include "tst_windowexposure.moc"
