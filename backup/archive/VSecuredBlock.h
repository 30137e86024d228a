// Secured block records: the 2,048-byte records of the redundancy stream,
// each protected by an MD5 digest. VSecuredBlock fills and writes a data
// record; VSecuredChecksumBlock folds data records into the parity record of
// a group and writes it.
//
// Record, integers in the writer's byte order (big-endian here):
//      0     4  tag 'SCB2'
//      4     4  count: data bytes in use (0 to 2,024); in a parity record
//               the XOR of the counts of its group's data records
//      8  2024  data area (bytes past the count carry no data)
//   2032    16  MD5 of the 2,024-byte data area followed by the 4 count
//               bytes exactly as they are stored
// Readers also take '2BCS' (the count then reads byte-swapped; the digest
// still covers the count bytes as stored) and the older 'SCBK' / 'KBCS'
// records (a 16-bit signed count at offset 6), which are read unchecked.
#pragma once

#include "backup/archive/VChecksumMD5.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VStream;

enum : UInt32 {
  kSecuredRecordSize = 2048,
  kSecuredDataOffset = 8,
  kSecuredDataCapacity = 2024,
  kSecuredDigestOffset = 2032,
};

class VSecuredBlock : public VObject {
 public:
  VSecuredBlock();
  ~VSecuredBlock() override;
  VSecuredBlock(const VSecuredBlock&) = delete;
  VSecuredBlock& operator=(const VSecuredBlock&) = delete;

  // Takes bytes from the source's position up to the capacity: all that
  // remains when it fits, else exactly what fills the block. Starting on an
  // empty block zeroes the data area first. 208 without a source, 100
  // without a data area, else the status of the source's read.
  SInt32 Fill(VStream* source);
  // Writes the data record and empties the block (count 0; the data area
  // keeps its bytes). 208 without a destination, 100 without a data area, -1
  // when the capacity is 0, else the status of the put.
  SInt32 WriteTo(VStream* destination);

  // The data area (2,048 bytes, the first 2,024 used); null when missing.
  UInt8* GetData() { return fData; }
  const UInt8* GetData() const { return fData; }
  UInt32 GetCount() const { return fCount; }
  void SetCount(UInt32 count) { fCount = count; }
  UInt32 GetCapacity() const { return fCapacity; }
  // How many times filling started on an empty block.
  SInt32 GetFillCounter() const { return fFillCounter; }
  // The digest of the last record written.
  const UInt8* GetDigest() const { return fDigest; }
  // Zeroes the data area.
  void ClearData();

 private:
  UInt8* fData;
  UInt32 fCount = 0;
  UInt32 fCapacity = kSecuredDataCapacity;
  UInt8 fDigest[VChecksumMD5::kDigestSize] = {};
  SInt32 fFillCounter = 0;
  VChecksumMD5 fMD5;
};

class VSecuredChecksumBlock : public VObject {
 public:
  VSecuredChecksumBlock();
  ~VSecuredChecksumBlock() override;
  VSecuredChecksumBlock(const VSecuredChecksumBlock&) = delete;
  VSecuredChecksumBlock& operator=(const VSecuredChecksumBlock&) = delete;

  // XORs the block's 2,024 data bytes and its count into the parity and
  // counts one more record folded in.
  void Fold(const VSecuredBlock& block);
  // The same for a record's data area and count given directly.
  void FoldData(const UInt8* data, UInt32 count);
  // Zero data area, parity of the counts 0, no records folded in.
  void Clear();
  // Writes the parity record (the parity of the counts as its count); the
  // block is not cleared. 208 without a destination, 100 without a data
  // area, else the status of the put.
  SInt32 WriteTo(VStream* destination);

  UInt8* GetData() { return fData; }
  const UInt8* GetData() const { return fData; }
  SInt32 GetRecordCount() const { return fRecords; }
  UInt32 GetCountParity() const { return fCountParity; }

 private:
  UInt8* fData;
  UInt32 fCapacity = kSecuredDataCapacity;
  SInt32 fRecords = 0;
  UInt32 fCountParity = 0;
  VChecksumMD5 fMD5;
};

// What a record read from an archive is.
enum class SecuredRecordKind : UInt8 {
  kSound,      // 'SCB2' or '2BCS', count within 0 to 2,024, digest matches
  kUnchecked,  // 'SCBK' or 'KBCS' with a count within 0 to 2,024: no digest test
  kDamaged,    // any other tag, a count above 2,024, or a digest that differs
};

struct SecuredRecordCheck {
  SecuredRecordKind kind = SecuredRecordKind::kDamaged;
  // The count as the record's tag says to read it (host value); 0 when the
  // tag is unknown.
  UInt32 count = 0;
};

// Checks the 2,048 bytes of a record as read. md5 is a scratch digest.
SecuredRecordCheck CheckSecuredRecord(const UInt8* record, VChecksumMD5& md5);
// Lays out a record in 2,048 bytes: tag, count and digest in the given order
// (swapped: little-endian, as a '2BCS' record), data copied from the area.
void BuildSecuredRecord(UInt8* record, const UInt8* data, UInt32 count, bool swapped,
                        VChecksumMD5& md5);
