// Puts the record address tables and the record cache back to how a fresh
// program finds them, giving their memory back to the cache pool: no tables,
// no cached records, no pinned pages and no table being worked on. Tests
// call it between cases instead of purging each part one by one; the
// program itself never does.
#pragma once

namespace engine_rat {

void ResetForTests();

}  // namespace engine_rat
