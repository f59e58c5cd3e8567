#include "tests/ui/harness/MenuBarHarness.h"
