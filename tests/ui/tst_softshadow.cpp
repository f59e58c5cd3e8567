#include "ui/theme/SoftShadow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)

using namespace tarnwell;

namespace {

// Where the shadowed rectangle lies in the test window, far enough in for any blur of the tests.
constexpr QPoint origin(40, 40);

// Source-over of a premultiplied pixel onto white.
QRgb overWhite(QRgb pixel) {
    const auto channel = [&](int value) { return value + 255 - qAlpha(pixel); };
    return qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
}

int largestDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

class TestSoftShadow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void imageIsABlurredRoundedRectangle();
    void drawsItsImageStretched_data();
    void drawsItsImageStretched();

private:
    QQmlEngine engine_;
};

void TestSoftShadow::initTestCase() {
    // The program draws its windows this way; the grabbed pixels are then exactly what the nodes drew.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    engine_.addImportPath(QStringLiteral("qrc:/"));
}

// The shape covered in full where the blur cannot reach past its edges, half covered on its straight edges, and
// nothing beyond the blur's reach.
void TestSoftShadow::imageIsABlurredRoundedRectangle() {
    const int blur = 10;
    const QImage image = SoftShadow::render(QSizeF(120, 80), 14, blur, QColor(0, 0, 0, 200));
    QCOMPARE(image.size(), QSize(120 + 2 * blur, 80 + 2 * blur));
    QCOMPARE(qAlpha(image.pixel(blur + 60, blur + 40)), 200);
    // Pixel centres half a pixel either side of the left edge, at the middle of its height.
    const int inside = qAlpha(image.pixel(blur, blur + 40));
    const int outside = qAlpha(image.pixel(blur - 1, blur + 40));
    QVERIFY2(inside > 100 && inside < 130 && outside > 70 && outside < 100,
             qPrintable(QStringLiteral("%1 inside, %2 outside").arg(inside).arg(outside)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    // Left and right, top and bottom mirror each other.
    QCOMPARE(image.pixel(5, 30), image.pixel(image.width() - 1 - 5, 30));
    QCOMPARE(image.pixel(30, 5), image.pixel(30, image.height() - 1 - 5));
}

void TestSoftShadow::drawsItsImageStretched_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("cornerRadius");
    QTest::addColumn<int>("blurRadius");
    QTest::addColumn<qreal>("verticalOffset");
    QTest::addColumn<QColor>("color");
    // The size it had at the first frame; the item is then given `size`.
    QTest::addColumn<QSizeF>("firstSize");

    const QColor shade(16, 32, 48, 160);
    QTest::newRow("card, stretched both ways") << QSizeF(200, 120) << 14.0 << 10 << 3.0 << shade << QSizeF(200, 120);
    QTest::newRow("button, too low to stretch upwards")
        << QSizeF(200, 40) << 12.0 << 10 << 4.0 << shade << QSizeF(200, 40);
    QTest::newRow("smaller than its corners") << QSizeF(20, 16) << 14.0 << 10 << 0.0 << shade << QSizeF(20, 16);
    QTest::newRow("no blur") << QSizeF(100, 60) << 8.0 << 0 << 1.0 << shade << QSizeF(100, 60);
    QTest::newRow("transparent") << QSizeF(100, 60) << 8.0 << 10 << 3.0 << QColor(Qt::transparent) << QSizeF(100, 60);
    QTest::newRow("shrunk below its stretchable size")
        << QSizeF(200, 30) << 12.0 << 10 << 4.0 << shade << QSizeF(200, 120);
    QTest::newRow("grown from unstretchable") << QSizeF(200, 120) << 12.0 << 10 << 4.0 << shade << QSizeF(200, 30);
}

// On screen the shadow is exactly its whole image, however much of it came from the stretched middle.
void TestSoftShadow::drawsItsImageStretched() {
    QFETCH(QSizeF, size);
    QFETCH(qreal, cornerRadius);
    QFETCH(int, blurRadius);
    QFETCH(qreal, verticalOffset);
    QFETCH(QColor, color);
    QFETCH(QSizeF, firstSize);

    QQmlComponent component(&engine_);
    component.setData("import QtQuick\nimport Tarnwell.Theme\n"
                      "Window { width: 300; height: 220; color: \"white\"; SoftShadow { objectName: \"shadow\" } }",
                      QUrl());
    const std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(window, qPrintable(component.errorString()));
    auto* shadow = window->findChild<SoftShadow*>(QStringLiteral("shadow"));
    QVERIFY(shadow);
    shadow->setPosition(origin);
    shadow->setSize(firstSize);
    shadow->setCornerRadius(cornerRadius);
    shadow->setBlurRadius(blurRadius);
    shadow->setVerticalOffset(verticalOffset);
    shadow->setColor(color);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    (void)window->grabWindow();
    shadow->setSize(size);

    const QImage grabbed = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const QImage expected = SoftShadow::render(size, cornerRadius, blurRadius, color);
    const QPoint imageOrigin = origin + QPoint(-blurRadius, int(verticalOffset) - blurRadius);
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x) {
            const QPoint inImage = QPoint(x, y) - imageOrigin;
            const QRgb want = expected.rect().contains(inImage) ? overWhite(expected.pixel(inImage)) : qRgb(255, 255, 255);
            if (largestDifference(grabbed.pixel(x, y), want) > 2)
                QFAIL(qPrintable(QStringLiteral("at %1,%2: drawn #%3, expected #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(grabbed.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(want, 8, 16, QLatin1Char('0'))));
        }
}

QTEST_MAIN(TestSoftShadow)
#include "tst_softshadow.moc"
