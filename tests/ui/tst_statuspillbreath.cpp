#include "ui/theme/PulseClock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)

using namespace tarnwell;

namespace {

// How the user turns away from the window that shows the pill.
enum class TurnAway {
    // The focus goes to a window of another program.
    anotherWindowActive,
    // The window is closed, or minimised or moved to another workspace where that unmaps it: it is neither focused
    // nor exposed.
    windowHidden,
};

} // namespace

Q_DECLARE_METATYPE(TurnAway)

class TestStatusPillBreath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void breathesOnlyWhileTheWindowIsWatched_data();
    void breathesOnlyWhileTheWindowIsWatched();

private:
    QQmlEngine engine_;
};

void TestStatusPillBreath::initTestCase() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    engine_.addImportPath(QStringLiteral("qrc:/"));
}

void TestStatusPillBreath::breathesOnlyWhileTheWindowIsWatched_data() {
    QTest::addColumn<TurnAway>("turnAway");

    QTest::newRow("another window active") << TurnAway::anotherWindowActive;
    QTest::newRow("window hidden") << TurnAway::windowHidden;
}

// An active pill's dot breathes while its window is focused and shown. Once the user turns away it settles to the
// still dot and takes no further step, so the window draws nothing more; it breathes again when the user comes back.
void TestStatusPillBreath::breathesOnlyWhileTheWindowIsWatched() {
    QFETCH(TurnAway, turnAway);

    QQmlComponent component(&engine_);
    component.setData("import Tarnwell.Theme\nStatusPill {}", QUrl());
    const std::unique_ptr<QQuickItem> pill(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(pill, qPrintable(component.errorString()));
    const auto* breath = pill->findChild<PulseClock*>(QStringLiteral("breath"));
    const auto* dot = pill->findChild<QQuickItem*>(QStringLiteral("dot"));
    QVERIFY(breath && dot);

    QQuickWindow window;
    window.resize(120, 40);
    pill->setParentItem(window.contentItem());
    const auto focusWindow = [&] {
        window.show();
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window);
    };
    QVERIFY(focusWindow());
    QTRY_VERIFY(breath->isRunning());
    QTRY_VERIFY(dot->scale() > 1);

    QWindow other;
    switch (turnAway) {
    case TurnAway::anotherWindowActive:
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        break;
    case TurnAway::windowHidden:
        window.hide();
        break;
    }
    QTRY_VERIFY(!breath->isStepping());
    QCOMPARE(dot->scale(), 1.0);
    QCOMPARE(dot->opacity(), 1.0);

    QVERIFY(focusWindow());
    QTRY_VERIFY(breath->isRunning());
    QTRY_VERIFY(dot->scale() > 1);
}

QTEST_MAIN(TestStatusPillBreath)
#include "tst_statuspillbreath.moc"
