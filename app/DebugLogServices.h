// The debug log: made at start-up, reached by the language and the parameters.
#pragma once

namespace app {

// The start-up and quit slots of the logger; before shell::InitApplication.
void InstallDebugLoggerSteps();
// Database parameter 34 and the language's begin and end lines.
void InstallDebugLogServices();

}  // namespace app
