#include "tests/ui/harness/SettingsHarness.h"
