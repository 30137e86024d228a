// The query, sort, relation and aggregate requests, registered with the
// dispatcher.
#pragma once

namespace app {

void InstallQueryRequestServices();

}  // namespace app
