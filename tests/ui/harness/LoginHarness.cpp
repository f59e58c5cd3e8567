#include "tests/ui/harness/LoginHarness.h"
