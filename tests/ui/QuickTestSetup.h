#pragma once

#include "ui/theme/FontRegistry.h"

#include <QObject>
#include <QQmlEngine>

namespace tarnwell::testing {

// What a Qt Quick Test run of the interface needs before its first test: the bundled fonts, and the static QML
// modules' resources on the engine's import path.
class QuickTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory()); }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

} // namespace tarnwell::testing
