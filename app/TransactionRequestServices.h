// The transaction, lock and index requests.
#pragma once

namespace app {

void InstallTransactionRequestServices();

}  // namespace app
