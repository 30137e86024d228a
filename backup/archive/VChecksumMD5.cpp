#include "backup/archive/VChecksumMD5.h"

#include <openssl/evp.h>

#include <cstring>
#include <new>

// The contexts are made once per object: digests are taken per block, so a
// context per call would cost more than the block's digest.
VChecksumMD5::VChecksumMD5() : fContext(EVP_MD_CTX_new()), fFinalContext(EVP_MD_CTX_new()) {
  if (fContext == nullptr || fFinalContext == nullptr) {
    EVP_MD_CTX_free(fContext);
    EVP_MD_CTX_free(fFinalContext);
    throw std::bad_alloc();
  }
  Reset();
}

VChecksumMD5::~VChecksumMD5() {
  EVP_MD_CTX_free(fContext);
  EVP_MD_CTX_free(fFinalContext);
}

void VChecksumMD5::Reset() { EVP_DigestInit_ex(fContext, EVP_md5(), nullptr); }

void VChecksumMD5::Update(const void* data, UInt32 length) {
  if (data == nullptr || length == 0) return;
  EVP_DigestUpdate(fContext, data, length);
}

void VChecksumMD5::Final(UInt8* out) {
  if (out == nullptr) return;
  // From a copy, so the running digest stays as it was.
  unsigned int size = 0;
  if (EVP_MD_CTX_copy_ex(fFinalContext, fContext) != 1 ||
      EVP_DigestFinal_ex(fFinalContext, out, &size) != 1) {
    // Not expected with the default provider; an all-zero digest then fails
    // every comparison rather than passing one.
    std::memset(out, 0, kDigestSize);
  }
}

void VChecksumMD5::Digest(const void* data, UInt32 length, UInt8* out) {
  Reset();
  Update(data, length);
  Final(out);
}

SInt32 VChecksumMD5::IsEqual(const UInt8* a, const UInt8* b) {
  return std::memcmp(a, b, kDigestSize) == 0 ? 1 : 0;
}
