// Selector 254: a plug-in's picture converted into a new handle, through
// the graphics exporters for 'QTIM' and the GIF conversion otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/PictureGifHooks.h"
#include "framework/system/QuickTimePictures.h"
#include "platform/Memory.h"
#include "platform/draw/PictureBytesForTests.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

// Static members keep the call record and the answer where the tests can set and read them while
// the hook runs without an object.
struct GifConversionProbe {
  static inline std::vector<Handle> seen;
  static inline OSErr answer = noErr;
  static OSErr Convert(Handle picture, Handle* gif) {
    // Noted before the answer is looked at, so a conversion that fails still counts as asked.
    seen.push_back(picture);
    *gif = nullptr;
    if (answer != noErr) return answer;
    // Six bytes without a terminator, so the handle's size is exactly the text's length.
    EXPECT_EQ(PtrToHand("GIF89a", gif, 6), noErr);
    return noErr;
  }
};

class PictureSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static state outlives a test, so each test starts by emptying it.
    GifConversionProbe::seen.clear();
    GifConversionProbe::answer = noErr;
    CurrentPictureGifHooks().convertPictureToGif = GifConversionProbe::Convert;
    picture_ = platform::test::PictBuilder(Rect{0, 0, 2, 3}).Done();
    InitQuickTimeVersion();
  }
  void TearDown() override {
    // Puts back hooks without the probe, so it is not called by later tests.
    CurrentPictureGifHooks() = PictureGifHooks{};
    DisposeHandle(picture_);
  }
  // Selector 254 with the kind in value2 and the subtype in value3; the
  // data's bytes ("" for none) and value1's number.
  std::string Convert(Handle picture, OSType kind, OSType subtype, SInt32* value1,
                      SInt16* error = nullptr) {
    HostParamBlock b;
    b.handleOrPtr = picture;
    b.longs[0] = -5;
    b.longs[1] = SInt32(kind);
    b.longs[2] = SInt32(subtype);
    // A non-null start value: a null found after the call proves that the selector cleared it. The
    // -5 in value1 does the same for the number.
    b.longAddresses[0] = &b;
    HostEntryPoint(254, &b);
    *value1 = b.longs[0];
    if (error != nullptr) *error = b.error;
    auto* data = static_cast<Handle>(b.longAddresses[0]);
    if (data == nullptr) return "";
    // The length is given because picture data may hold zero bytes.
    std::string bytes(*data, size_t(GetHandleSize(data)));
    // The new handle belongs to the caller, so it is freed once its bytes are copied.
    DisposeHandle(data);
    return bytes;
  }
  Handle picture_ = nullptr;
};

TEST_F(PictureSelectorTest, KindsChooseTheExporterOrTheGifConversion) {
  struct Case {
    const char* name;
    OSType kind;
    OSType subtype;
    std::string starts;  // "" no data
    bool converted;      // the GIF conversion was asked
  };
  const Case cases[] = {
      {"'GIF '", MakeOSType("GIF "), 0, "GIF89a", true},
      {"'gif '", MakeOSType("gif "), 0, "GIF89a", true},
      {"no kind", 0, 0, "GIF89a", true},
      {"'QTIM' to PNG", MakeOSType("QTIM"), MakeOSType("PNGf"), "\x89PNG", false},
      {"'QTIM' to a subtype no exporter has", MakeOSType("QTIM"), MakeOSType("abcd"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifConversionProbe::seen.clear();
    SInt32 value1 = -1;
    const std::string data = Convert(picture_, c.kind, c.subtype, &value1);
    // An empty `starts` matches any data here, so the next check is what proves that no data came
    // back.
    EXPECT_EQ(data.substr(0, c.starts.size()), c.starts);
    EXPECT_EQ(data.empty(), c.starts.empty());
    EXPECT_EQ(value1, 0);
    // Compares handles, not contents: the conversion must get the plug-in's own picture, once.
    EXPECT_EQ(GifConversionProbe::seen,
              c.converted ? std::vector<Handle>{picture_} : std::vector<Handle>{});
  }
}

TEST_F(PictureSelectorTest, NoPictureOrNoConversionGivesNoHandle) {
  SInt32 value1 = -1;
  EXPECT_EQ(Convert(nullptr, MakeOSType("GIF "), 0, &value1), "");
  EXPECT_TRUE(GifConversionProbe::seen.empty()) << "nothing to convert";
  EXPECT_EQ(Convert(nullptr, MakeOSType("QTIM"), MakeOSType("PNGf"), &value1), "");
  // Short memory in the conversion is the plug-in's error -108.
  GifConversionProbe::answer = memFullErr;
  SInt16 error = 0;
  EXPECT_EQ(Convert(picture_, MakeOSType("GIF "), 0, &value1, &error), "");
  EXPECT_EQ(error, memFullErr);
  // Without the probe there is no data either, but the error differs: it still holds -108 from the
  // call before, so the 0 must come from this one.
  CurrentPictureGifHooks() = PictureGifHooks{};
  EXPECT_EQ(Convert(picture_, MakeOSType("GIF "), 0, &value1, &error), "");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(value1, 0);
}

}  // namespace
}  // namespace plugins
