// Pictures from outside walked by the framework's opcode walker: the
// component-size corrections before drawing and for the scrap, and walks
// for each opcode the walker stops at, with and without a file header. No
// read outside the bytes, no crash, nothing leaked.
//
// The seeds are pictures written opcode by opcode (direct pixel maps after
// clip regions, bits the walk ends at, texts and comments of odd lengths,
// pixel patterns); the checked-in corpus was made from them by running this
// target on an empty folder.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/system/PictBytesForTests.h"
#include "framework/system/PictComponentSizes.h"
#include "framework/system/VImageParser.h"
#include "framework/system/VPtrStream.h"
#include "platform/Memory.h"

namespace {

using framework::test::PictBytes;

fuzz::NamedSeeds Seeds() {
  auto v2 = [] { return PictBytes::Version2(0, 0, 3, 4); };
  fuzz::NamedSeeds seeds;
  seeds.emplace_back("clip-then-direct", v2().ClipRegion().DirectBits(3, 4, 16).End().bytes);
  seeds.emplace_back("two-clips-then-direct",
                     v2().ClipRegion().ClipRegion(14).DirectBits(3, 70, 12).End().bytes);
  seeds.emplace_back("direct-rect-and-region",
                     v2().DirectBits(3, 4, 16, 1).DirectBits(2, 4, 16, 4, true).End().bytes);
  seeds.emplace_back("bits-first", v2().BitsRect(2, 2).DirectBits(3, 4, 16).End().bytes);
  PictBytes text = v2();
  text.Word(0x0028).Rect(0, 1, 0, 2).Byte(3).Fill(3, 'a').PadToEven();
  text.Word(0x002C).Word(9).Word(3).Byte(6).Fill(6, 'b').PadToEven();
  text.LongComment(100, 5).PadToEven().Word(0x00A0).Word(7);
  text.Word(0x0024).Word(3).Fill(3).PadToEven();
  text.Word(0x0012).Word(2).Fill(14).Word(0x8201).Long(5).Fill(5).PadToEven();
  seeds.emplace_back("text-and-comments", text.DirectBits(2, 2, 16).End().bytes);
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Handle h = nullptr;
  if (PtrToHand(data, &h, Size(size)) != noErr) return 0;
  ClampPictComponentSize(h);
  (void)ClampPictComponentSizes(h);
  for (bool fileHeader : {false, true}) {
    for (UInt16 opcode : {UInt16(0x00FF), UInt16(0x0001), UInt16(0x00A1)}) {
      VPtrStream stream(*h, SInt32(GetHandleSize(h)));
      VPictParser parser(&stream, fileHeader);
      if (parser.Open() != 0) continue;
      for (int found = 0; found < 1000 && parser.FindOpcode(opcode) != -1; ++found) {
      }
      parser.Close();
    }
  }
  DisposeHandle(h);
  return 0;
}
