/*
 * Builds the QML test runner for the menu bar, running QuickTestSetup's hooks around the tests
 * named tst_menubar.
 */
#include "tests/ui/QuickTestSetup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// These plugins are linked statically, so each must be imported for its QML module to load.
Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_HarnessPlugin)

using tarnwell::testing::QuickTestSetup;
QUICK_TEST_MAIN_WITH_SETUP(tst_menubar, QuickTestSetup)
