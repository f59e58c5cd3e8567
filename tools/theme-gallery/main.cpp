// Renders each theme component in its main states into PNG files, one per state, for people to look at:
//   tarnwell-theme-gallery <output folder>
// It draws offscreen when QT_QPA_PLATFORM=offscreen.

#include "tools/theme-gallery/GalleryOutput.h"
#include "ui/theme/FontRegistry.h"
#include "ui/theme/SoftwareRendering.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)

namespace {

// Gives animations (a hover fade, a press spring) the time to settle before the picture is taken.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void sendMouse(QQuickWindow* window, QEvent::Type type, QPointF position, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, window->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

int main(int argc, char* argv[]) {
    // Drawn as the program draws them.
    tarnwell::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const std::optional<QDir> output = tarnwell::gallery::galleryOutputFolder(argc, argv);
    if (!output)
        return 2;
    tarnwell::FontRegistry::registerFonts(tarnwell::FontRegistry::bundledFontsDirectory());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        qCritical("%s", qPrintable(component.errorString()));
        return 1;
    }
    window->show();

    const int shotCount = window->property("shotCount").toInt();
    for (int index = 0; index < shotCount; ++index) {
        window->setProperty("currentShot", index);
        // The loader deletes the previous shot later, which without a running application loop means never.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle(50);
        auto* stage = window->property("stage").value<QQuickItem*>();
        const QVariantMap shot = window->property("shot").toMap();
        const QVariant hoverAt = shot.value(QStringLiteral("hoverAt"));
        if (hoverAt.isValid()) {
            const QPointF position = stage->mapToScene(hoverAt.toPointF());
            sendMouse(window, QEvent::MouseMove, position, Qt::NoButton);
            if (shot.value(QStringLiteral("press")).toBool())
                sendMouse(window, QEvent::MouseButtonPress, position, Qt::LeftButton);
            settle(400);
        }
        const QString name = shot.value(QStringLiteral("name")).toString();
        const QString path = output->filePath(name + QStringLiteral(".png"));
        if (!window->grabWindow().save(path)) {
            qCritical("cannot write %s", qPrintable(path));
            return 1;
        }
        if (hoverAt.isValid()) {
            if (shot.value(QStringLiteral("press")).toBool())
                sendMouse(window, QEvent::MouseButtonRelease, QPointF(-1, -1), Qt::NoButton);
            sendMouse(window, QEvent::MouseMove, QPointF(-1, -1), Qt::NoButton);
        }
        qInfo("%s", qPrintable(path));
    }
    return 0;
}
