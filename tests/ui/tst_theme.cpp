/*
 * Runs the theme's Qt Quick tests as the tst_theme suite, with QuickTestSetup as the setup object.
 */
#include "tests/ui/QuickTestSetup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Registers the statically linked theme plugin so the QML tests can import its types.
Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)

using tarnwell::testing::QuickTestSetup;
QUICK_TEST_MAIN_WITH_SETUP(tst_theme, QuickTestSetup)
