// The record requests: loads, reads, saves and releases of single records.
#pragma once

namespace app {

void InstallRecordRequestServices();

}  // namespace app
