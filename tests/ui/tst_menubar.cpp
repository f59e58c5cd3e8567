#include "ui/theme/FontRegistry.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_HarnessPlugin)

namespace {

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() {
        tarnwell::FontRegistry::registerFonts(tarnwell::FontRegistry::bundledFontsDirectory());
    }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(tst_menubar, Setup)

#include "tst_menubar.moc"
