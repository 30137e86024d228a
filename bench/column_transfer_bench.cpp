// Whole-selection column transfers from the running q7server: an API
// client writes Customers records of the sample whose Notes hold 30,000
// characters (92), then reads the whole selection back as columns (91) and
// as typed rows (189) at 4, 8, 16 and 32 MB, and the same rows as columns
// in ranged requests of 64 rows, in the same run. Prints seconds and MB/s
// of each: a transfer in linear time keeps its MB/s as the size doubles,
// and the whole-selection forms stay within a small factor of the ranged
// one, which never built a large reply.
//
//   column_transfer_bench [--max-mb=N]
//
// q7server comes from the build tree this driver was built in; the sample
// (Q7_SOURCE_DIR/samples) is copied into a scratch folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using q7client::Bytes;

constexpr SInt32 kNotesCharacters = 30000;
constexpr SInt32 kRowsPerRange = 64;

void Put16(Bytes* b, SInt32 v) {
  b->push_back(UInt8(UInt32(v) >> 8));
  b->push_back(UInt8(v));
}
void Put32(Bytes* b, SInt32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(UInt8(UInt32(v) >> shift));
}

// 92 past the selection's end: ID as longints (value type 9), Notes with
// int16 lengths (type 2).
Bytes WriteBody(SInt32 firstId, SInt32 rows) {
  Bytes body;
  for (SInt32 v : {2, 1, 0, 1, 9, 0, 6, 2}) Put16(&body, v);
  Put32(&body, rows);
  const std::string notes(size_t(kNotesCharacters), 'n');
  for (SInt32 i = 0; i < rows; ++i) {
    Put32(&body, firstId + i);
    Put16(&body, kNotesCharacters);
    body.insert(body.end(), notes.begin(), notes.end());
  }
  return body;
}
// 91 over Customers: ID and Notes, the whole selection or a range.
Bytes ColumnsBody(bool ranged, SInt32 first = 0, SInt32 last = 0) {
  Bytes body;
  for (SInt32 v : {2, ranged ? -1 : 1, 1, 1, 1, 6}) Put16(&body, v);
  if (ranged) {
    Put32(&body, first);
    Put32(&body, last);
  }
  return body;
}
// 189 over Customers from position 0.
Bytes RowsBody(SInt32 rows) {
  Bytes body;
  Put16(&body, 2);
  Put16(&body, 1);
  Put32(&body, 0);
  Put32(&body, rows);
  for (SInt32 v : {1, 1, 1, 6}) Put16(&body, v);
  return body;
}

bool Ask(q7client::ClientSession* session, SInt16 code, const Bytes& body, size_t* bytes) {
  q7client::Reply reply;
  if (!session->Request(code, body, &reply) || reply.error != 0) {
    std::fprintf(stderr, "request %d failed (%d)\n", int(code), int(reply.error));
    return false;
  }
  if (bytes != nullptr) *bytes = reply.data.size();
  return true;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int maxMb = 32;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--max-mb=", 9) == 0) maxMb = std::atoi(argv[i] + 9);
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  apptest::ServerHarness harness("", apptest::HarnessDatabase::kSample);
  if (!harness.Start()) {
    std::fprintf(stderr, "q7server did not start\n%s", harness.server().output().c_str());
    return 1;
  }
  q7client::SessionOptions options;
  options.api = true;
  auto session = harness.ConnectAs("Designer", options);
  if (!session->loggedIn()) return 1;

  std::printf("%8s %10s %12s %10s %12s %10s %12s %10s\n", "MB", "rows", "91 whole s", "MB/s",
              "189 whole s", "MB/s", "91 ranged s", "MB/s");
  SInt32 rows = 0;
  for (int mb = 4; mb <= maxMb; mb *= 2) {
    const SInt32 wanted = SInt32((SInt64(mb) << 20) / kNotesCharacters);
    // 92 writes from the selection's first record on, making records past
    // its end: the whole set again each time.
    if (!Ask(session.get(), 92, WriteBody(0, wanted), nullptr)) return 1;
    rows = wanted;
    size_t size = 0, rowBytes = 0, rangedBytes = 0;
    auto start = std::chrono::steady_clock::now();
    if (!Ask(session.get(), 91, ColumnsBody(false), &size)) return 1;
    const double whole = Since(start);
    start = std::chrono::steady_clock::now();
    if (!Ask(session.get(), 189, RowsBody(rows), &rowBytes)) return 1;
    const double typed = Since(start);
    start = std::chrono::steady_clock::now();
    for (SInt32 first = 0; first < rows; first += kRowsPerRange) {
      size_t part = 0;
      if (!Ask(session.get(), 91, ColumnsBody(true, first, first + kRowsPerRange - 1), &part))
        return 1;
      rangedBytes += part;
    }
    const double ranged = Since(start);
    const double megabytes = double(size) / (1 << 20);
    std::printf("%8.1f %10d %12.3f %10.1f %12.3f %10.1f %12.3f %10.1f\n", megabytes, int(rows),
                whole, megabytes / whole, typed, double(rowBytes) / (1 << 20) / typed, ranged,
                double(rangedBytes) / (1 << 20) / ranged);
    std::fflush(stdout);
  }
  if (!session->Close() || !harness.StopWithInterrupt()) return 1;
  return 0;
}
