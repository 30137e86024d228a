// The backup module's archive writer as the client/server layer uses it:
// the client cache upkeep (request 143) archives every plug-in folder and
// file through server::ArchiveWriter(), which this installs.
#pragma once

namespace app {

void InstallArchiveServices();

}  // namespace app
