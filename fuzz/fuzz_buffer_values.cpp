// The value reader on arbitrary bytes: the first byte chooses the byte order,
// the rest is read as values until one fails or the bytes run out. A value
// that fails must leave nothing behind; one that reads must write out again
// as bytes that read back into the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "language/core/BufferValues.h"
#include "platform/Memory.h"

namespace {

std::vector<uint8_t> FuzzValueBytes(const LangValue& value, UInt8 swap) {
  HandleBuffer out;
  if (InitHandleBuffer(&out, swap, 0) != noErr) std::abort();
  if (PutBufferValue(&out, &value) != noErr) std::abort();
  const UInt8* p = LockBufferData(&out);
  std::vector<uint8_t> bytes(p, p + out.length);
  DisposeHandleBuffer(&out);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A longint, a text, a picture and a text array, in file order.
  const std::vector<uint8_t> seed = {
      0, 0x09, 0, 0, 0, 1,    0x02, 0,    2, 'a', 'b', 0x0A, 0, 0, 0, 12, 0, 12, 0, 1, 0,
      2, 0,    3, 0, 4, 0xAA, 0xBB, 0x12, 0, 0,   0,   1,    0, 0, 0, 0,  0, 0,  0, 1, 'c'};
  fuzz::SeedCorpus(argc, argv, seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const UInt8 swap = data[0] & 1;
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  Handle bytes = NewHandle(Size(size - 1));
  if (bytes == nullptr) return 0;
  if (size > 1) std::memcpy(*bytes, data + 1, size - 1);
  HandleBuffer in;
  AttachHandleBuffer(&in, swap, bytes);
  while (in.position < in.length) {
    LangValue value;
    if (GetBufferValue(&in, &value) != noErr) {
      if (value.type != kUndefinedType || value.handle || value.array.storage) std::abort();
      break;
    }
    // Reading cuts what does not fit the language; once read, a value goes
    // out and comes back unchanged.
    const std::vector<uint8_t> once = FuzzValueBytes(value, swap);
    DisposeValue(&value);
    HandleBuffer again;
    AttachHandleBuffer(&again, swap, NewHandle(Size(once.size())));
    std::memcpy(*again.data, once.data(), once.size());
    LangValue second;
    if (GetBufferValue(&again, &second) != noErr || again.position != again.length) std::abort();
    if (FuzzValueBytes(second, swap) != once) std::abort();
    DisposeValue(&second);
    DisposeHandleBuffer(&again);
  }
  DisposeHandleBuffer(&in);
  if (platform::sim::LiveHandleCount() != handlesBefore) std::abort();
  return 0;
}
