// Puts the record layer's hooks back to how a fresh program finds them (no
// trigger, index upkeep, access check, related records, form save,
// transaction or operation hook) and lets triggers run again. Tests call it
// between cases instead of resetting members one by one; the program itself
// never does.
#pragma once

namespace engine_records {

void ResetForTests();

}  // namespace engine_records
