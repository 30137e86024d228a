// The log reader: the header, every action with the index built, jumps to
// the last and a middle action, and the transactions open there.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFormat.h"
#include "platform/Endian.h"

// A sound seed: a header and three actions (a new record, a transaction's
// start and its validation), laid out as the writer lays them.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<uint8_t> log(kLogHeaderSize, 0);
  auto action = [&](SInt8 kind, SInt16 process, SInt32 record, std::vector<uint8_t> payload) {
    const size_t at = log.size();
    log.resize(at + kLogActionHeaderSize + payload.size(), 0);
    platform::WriteBE32(&log[at], kLogActionTag);
    log[at + 8] = uint8_t(kind);
    platform::WriteBE16(&log[at + 10], UInt16(process));
    platform::WriteBE16(&log[at + 12], 1);
    platform::WriteBE32(&log[at + 14], UInt32(record));
    platform::WriteBE32(&log[at + 20], UInt32(payload.size()));
    std::copy(payload.begin(), payload.end(), log.begin() + ptrdiff_t(at + kLogActionHeaderSize));
    return at;
  };
  action(kLogNewRecord, 3, 7, {'a', 'b', 'c'});
  action(kLogTransactionStart, 5, 0, {0, 5});
  const size_t last = action(kLogTransactionValidation, 5, 0, {0, 5});
  const UInt32 words[9] = {3, 0, 0, 3, 0, 0, 1, 0, UInt32(last)};
  for (int i = 0; i < 9; ++i) platform::WriteBE32(&log[size_t(4 * i)], words[i]);
  fuzz::SeedCorpus(argc, argv, log);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PutFile("Fuzz.Q7L", data, size);
  LogFileReader reader(fuzz::ScratchRef("Fuzz.Q7L"));
  if (reader.Open() != 0) return 0;
  reader.Parse(true);
  const UInt64 parsed = reader.GetActionsParsed();
  reader.GoToAction(parsed);
  reader.GoToAction(parsed / 2);
  std::vector<OpenTransactionMark> marks;
  reader.CollectOpenTransactions(parsed, &marks);
  return 0;
}
