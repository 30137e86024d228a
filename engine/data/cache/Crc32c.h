// CRC-32C (Castagnoli), the checksum of the journal's records: it catches a
// torn or partly written record at the journal's end.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

// The checksum of n bytes, continuing from crc (0 to start). Uses the
// processor's CRC-32C instruction where it has one.
UInt32 Crc32c(const void* data, std::size_t n, UInt32 crc = 0);

// The same checksum from tables alone, on any processor.
UInt32 Crc32cByTables(const void* data, std::size_t n, UInt32 crc = 0);
