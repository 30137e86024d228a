// Compact forms from a damaged or hostile structure, read into records: the
// reader refuses them or builds a form within their bytes; every page list
// is then walked as the run time walks it, and the form disposed of. No read
// outside the input, no crash, no handle or record id left behind. The first
// byte chooses whether group records are kept (bit 0); the rest is the form,
// its version byte set so the reading gets past it.
//
// The seeds are the tests' sample form of every kind, an empty form and a
// form of nested groups; the checked-in corpus was made from them by
// running this target on an empty folder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace {

using forms::test::Bytes;

std::vector<uint8_t> Tagged(uint8_t tag, const Bytes& form) {
  std::vector<uint8_t> out{tag};
  out.insert(out.end(), form.b.begin(), form.b.end());
  return out;
}

fuzz::NamedSeeds Seeds() {
  using namespace forms::test;
  fuzz::NamedSeeds seeds;
  seeds.emplace_back("sample", Tagged(0, SampleForm()));
  seeds.emplace_back("sample-kept-groups", Tagged(1, SampleForm()));
  seeds.emplace_back("empty", Tagged(0, FormHead(0)));
  Bytes nested = FormHead(1);
  for (int i = 0; i < 4; ++i) nested.Step(18).Rect4(0, 0, 9, 9);
  nested.Append(VariableItem("a", 6, 12, 0, "")).Append(ShapeItem(6, 0, 0, 0, 4));
  for (int i = 0; i < 5; ++i) nested.Step(0);
  seeds.emplace_back("nested-groups", Tagged(1, nested));
  return seeds;
}

void Walk(Handle form) {
  const SInt16 pages = forms::FormRecord::pageCount::Get(form);
  for (SInt16 page = 0; page <= pages; ++page) {
    Handle first = forms::GetFormPageObjects(form, page);
    (void)forms::GetObjectsRight(first);
    (void)forms::GetObjectsBottom(first);
    const Str255 name = {2, 'a', '1'};
    (void)forms::FindObjectByName(first, name);
    (void)forms::FindVariableObjectByName(first, name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  platform::SetLogLevel(platform::LogLevel::kWarning);
  platform::SetLogSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<UInt8> bytes(data + 1, data + size);
  if (!bytes.empty()) bytes[0] = forms::kCompactFormVersion;
  forms::FormsRuntime().keepFormGroups = (data[0] & 1) != 0;
  const SInt32 handles = platform::sim::LiveHandleCount();
  OSErr err = noErr;
  Handle form = forms::ReadCompactForm(bytes.data(), Size(bytes.size()), 1, &err);
  if (form != nullptr) {
    Walk(form);
    forms::DisposeObjectList(form);
  } else if (err == noErr) {
    std::abort();  // no form and no reason
  }
  if (platform::sim::LiveHandleCount() != handles || forms::LiveFormSlotCount() != 0) std::abort();
  return 0;
}
