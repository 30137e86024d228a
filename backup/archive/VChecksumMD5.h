// VChecksumMD5: MD5 digests (RFC 1321) for the archive filters (every secured
// record and every compressed block carries one) and for the host's request
// that answers a file's digest. The digest itself comes from libcrypto.
//
// Update takes any 32-bit length whole, and Final answers from a copy of the
// running context: a second Final without Reset answers the same digest, and
// more bytes may still follow.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

struct evp_md_ctx_st;

class VChecksumMD5 : public VObject {
 public:
  static constexpr SInt32 kDigestSize = 16;

  // A context as MD5Init leaves it.
  VChecksumMD5();
  ~VChecksumMD5() override;
  VChecksumMD5(const VChecksumMD5&) = delete;
  VChecksumMD5& operator=(const VChecksumMD5&) = delete;

  // Starts a new digest.
  void Reset();
  // Adds length bytes; nothing when data is null or length 0.
  void Update(const void* data, UInt32 length);
  // Writes the 16-byte digest of every byte added since the last Reset;
  // nothing when out is null.
  void Final(UInt8* out);
  // Reset, Update and Final in one call.
  void Digest(const void* data, UInt32 length, UInt8* out);
  // 1 when the two 16-byte digests are equal, else 0.
  static SInt32 IsEqual(const UInt8* a, const UInt8* b);

 private:
  evp_md_ctx_st* fContext;
  evp_md_ctx_st* fFinalContext;
};
