// The language's plug-in routine calls, its record deletion with the table
// triggers, and the table states' form references, put in place of the
// recording stand-ins and the engine's empty hooks.
#pragma once

namespace app {

void InstallLanguageRecordServices();

}  // namespace app
