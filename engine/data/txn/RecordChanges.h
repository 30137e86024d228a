// Writing a record image at a given number, or removing the record there,
// the way a validation and a log replay both need it: idempotent (putting
// an image where a record already is changes it; removing where none is does
// nothing), so that replaying a log over a file that already holds some of
// its actions gives the same records.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

// Puts image as record n of table: a change when n holds a record, else a
// new record at n (the number taken out of the deleted chain or beyond the
// slots). With keepIndexes the record layer's index upkeep runs.
[[nodiscard]] OSErr PutRecordImageAt(SInt16 table, SInt32 n, const std::vector<UInt8>& image,
                                     bool keepIndexes);
// Deletes record n of table when it holds one (index upkeep first when asked).
[[nodiscard]] OSErr RemoveRecordAt(SInt16 table, SInt32 n, bool keepIndexes);
