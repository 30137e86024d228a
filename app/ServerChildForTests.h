// The launcher of the real q7server moved to app/ServerFixturesForTests.h,
// beside the fixture databases it starts on; this name still leads there.
#pragma once

#include "app/ServerFixturesForTests.h"
