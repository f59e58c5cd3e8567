#include "tests/ui/harness/MainPageHarness.h"
