// Test support of the import/export tests: the fields of the every-kind
// table they import into and export from. Header only: linked into tests alone.
#pragma once

#include "platform/MacTypes.h"

namespace ie_test {

// The fields of recordtest::EveryTypeTable.
enum : SInt16 {
  kName = 1,  // alpha, 20 characters
  kAmount,    // real
  kNotes,     // text
  kPhoto,     // picture
  kBorn,      // date
  kActive,    // boolean
  kSmall,     // integer
  kCount,     // longint
  kAt,        // time
  kBig,       // 8-byte integer
  kData,      // BLOB
};

}  // namespace ie_test
