// The data-entry helpers: a picture pasted from the clipboard read with its
// trailer, recompressed with the chosen settings or kept as read; the
// compression settings chosen through the Responder's picker (the daemon
// cancels); the date format an entry filter or a display format gives; and
// the choice lists' items as the entry checks read them.
#include "forms/entry/DataEntryHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forms/entry/ChoiceListItems.h"
#include "forms/entry/EntryFilters.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/QuickTimePictures.h"
#include "platform/Endian.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/Scrap.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictFrames.h"

namespace forms {
namespace {

using platform::Answer;
using platform::QuestionKind;

// The Gestalt answer for 'qtim' that SetUp installs before each test of the fixture; cases that
// need QuickTime to be absent install 0 in its place.
constexpr SInt32 kQuickTime6 = 0x06008000;
// The six bytes expected after the picture's own data, which is why expected sizes below are the
// picture's length plus 6.
const std::vector<UInt8> kTrailer = {0, 0, 0, 0, 0, 1};

// Copies the bytes out, so the result stays valid after the handle is disposed. A null handle or
// an empty master pointer gives no bytes.
std::vector<UInt8> BytesOf(Handle h) {
  if (h == nullptr || *h == nullptr) return {};
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(p, p + GetHandleSize(h));
}

// A picture of w x h pixels of a colour ramp, as its bytes.
std::vector<UInt8> RampPicture(SInt32 w, SInt32 h) {
  // Three bytes a pixel and no padding between rows: at 40 x 30 the image holds 3,600 bytes, pixel
  // (1, 0) starts at byte 3 and pixel (0, 1) at byte 120.
  platform::RGBImage image{w, h, std::vector<UInt8>(size_t(w) * size_t(h) * 3)};
  for (SInt32 y = 0; y < h; ++y)
    for (SInt32 x = 0; x < w; ++x) {
      UInt8* p = image.rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
      // The ramp reaches 255 at the last column, x = w - 1. Both w and h must be at least 2, since
      // a side of 1 would divide by zero here or on the next line.
      p[0] = UInt8(x * 255 / (w - 1));
      p[1] = UInt8(y * 255 / (h - 1));
      // At 40 x 30, x - y runs from -29 to 39, so this channel stays between 41 and 245 and does
      // not wrap in its byte.
      p[2] = UInt8(128 + (x - y) * 3);
    }
  Handle pict = nullptr;
  EXPECT_EQ(platform::WritePixelPict(image, &pict), noErr);
  // The bytes are copied before the handle is disposed, since the handle belongs to this function
  // once the picture is written.
  std::vector<UInt8> bytes = BytesOf(pict);
  DisposeHandle(pict);
  return bytes;
}

// Fills in just the two fields the tests vary, both big-endian: the codec at byte 4 and the
// quality at byte 12. The other bytes keep what a new PictureCompressionSettings starts with.
PictureCompressionSettings Settings(OSType codec, SInt32 quality) {
  PictureCompressionSettings s;
  platform::WriteBE32(s.bytes + 4, codec);
  platform::WriteBE32(s.bytes + 12, UInt32(quality));
  return s;
}

// Gives each test a known QuickTime version. The version is simulated through Gestalt, and
// InitQuickTimeVersion has to follow every change of that answer so that the helpers work from the
// new one.
class DataEntryHelpersTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetQuickTime(kQuickTime6);
  }
  // The version is read again after the reset and before the base class tears down, so a case that
  // removed QuickTime does not affect the tests that run later.
  void TearDown() override {
    platform::sim::ResetGestalt();
    InitQuickTimeVersion();
    FrameworkTest::TearDown();
  }
  static void SetQuickTime(SInt32 version) {
    platform::sim::SetGestalt('qtim', version);
    InitQuickTimeVersion();
  }
};

TEST_F(DataEntryHelpersTest, APastedPictureGetsItsTrailerAndIsRecompressedWhenAsked) {
  const std::vector<UInt8> ramp = RampPicture(40, 30);
  struct Case {
    const char* what;
    std::vector<std::pair<OSType, std::vector<UInt8>>> scrap;
    bool compress;
    OSType codec;
    SInt32 quickTime;
    // Three kinds of answer are told apart: 0 for no picture, -1 for one too long, otherwise the
    // length with the trailer counted.
    SInt32 size;      // the answer
    bool keptAsRead;  // the bytes before the trailer are the scrap's
    bool handleLeft;  // a handle is left with the trailer at its end
  };
  // The limit is the largest signed 16-bit number: 32,761 + 6 = 32,767 still fits, while 32,762 +
  // 6 = 32,768 answers -1. Even then the handle is left holding the data and its trailer. The runs
  // of 7s are not pictures, which does no harm because those cases ask for no compression.
  const std::vector<Case> cases = {
      {"no picture on the clipboard",
       {{'TEXT', {'a', 'b'}}},
       false,
       0,
       kQuickTime6,
       0,
       false,
       false},
      {"a picture as read",
       {{'PICT', ramp}},
       false,
       0,
       kQuickTime6,
       SInt32(ramp.size() + 6),
       true,
       true},
      {"32,762 bytes and the trailer pass the limit",
       {{'PICT', std::vector<UInt8>(32762, 7)}},
       false,
       0,
       kQuickTime6,
       -1,
       true,
       true},
      {"32,761 bytes and the trailer fit",
       {{'PICT', std::vector<UInt8>(32761, 7)}},
       false,
       0,
       kQuickTime6,
       32767,
       true,
       true},
      {"a codec that is not written keeps the picture",
       {{'PICT', ramp}},
       true,
       'abcd',
       kQuickTime6,
       SInt32(ramp.size() + 6),
       true,
       true},
      {"without QuickTime nothing is recompressed",
       {{'PICT', ramp}},
       true,
       'jpeg',
       0,
       SInt32(ramp.size() + 6),
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetQuickTime(c.quickTime);
    platform::sim::ReplaceScrapFromOutside(c.scrap);
    const PictureCompressionSettings settings = Settings(c.codec, codecNormalQuality);
    // An empty handle goes in, and the call either fills it or frees it and sets the variable to
    // null. The test disposes whatever is left.
    Handle picture = NewHandle(0);
    EXPECT_EQ(ReadClipboardPicture(c.compress, &settings, &picture), c.size);
    ASSERT_EQ(picture != nullptr, c.handleLeft) << "no picture frees the handle";
    if (!c.handleLeft) continue;
    std::vector<UInt8> bytes = BytesOf(picture);
    // Must stop the test when it fails, because end() - 6 on a shorter vector would point before
    // its start.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<UInt8>(bytes.end() - 6, bytes.end()), kTrailer);
    EXPECT_EQ(PictureDataSize(picture), Size(bytes.size() - 6));
    // With the trailer cut off, what remains can be compared byte for byte with what was put on
    // the clipboard.
    bytes.resize(bytes.size() - 6);
    if (c.keptAsRead) {
      EXPECT_EQ(bytes, c.scrap.front().second);
    }
    DisposeHandle(picture);
  }

  // JPEG settings make another picture of the same frame, with its trailer.
  SetQuickTime(kQuickTime6);
  platform::sim::ReplaceScrapFromOutside({{'PICT', ramp}});
  const PictureCompressionSettings jpeg = Settings('jpeg', codecNormalQuality);
  // Starts as null here, unlike the cases above, to cover the call making its own handle.
  Handle picture = nullptr;
  const SInt32 size = ReadClipboardPicture(true, &jpeg, &picture);
  ASSERT_NE(picture, nullptr) << "a handle is made when none is given";
  EXPECT_EQ(size, SInt32(GetHandleSize(picture)));
  std::vector<UInt8> bytes = BytesOf(picture);
  EXPECT_EQ(std::vector<UInt8>(bytes.end() - 6, bytes.end()), kTrailer);
  // The trailer goes first, as otherwise the comparison with the ramp would differ by those six
  // bytes alone and prove nothing about compression.
  bytes.resize(bytes.size() - 6);
  EXPECT_NE(bytes, ramp) << "recompressed";
  Rect frame{}, rampFrame{};
  ASSERT_EQ(platform::ReadPictFrame(bytes.data(), Size(bytes.size()), &frame), noErr);
  ASSERT_EQ(platform::ReadPictFrame(ramp.data(), Size(ramp.size()), &rampFrame), noErr);
  // Widths and heights are compared instead of edges, so the new frame may start at another
  // origin.
  EXPECT_EQ(frame.right - frame.left, rampFrame.right - rampFrame.left);
  EXPECT_EQ(frame.bottom - frame.top, rampFrame.bottom - rampFrame.top);
  DisposeHandle(picture);
}

TEST_F(DataEntryHelpersTest, ThePictureSettingsAreChosenInThePickerAndTheDaemonCancels) {
  struct Case {
    const char* what;
    SInt32 quickTime;
    bool scripted;
    Answer answer;
    OSErr result;
    OSType codec;  // of the settings after
  };
  // In a scripted answer an empty text accepts the codec offered, and a four-character text picks
  // that codec. The empty answers belong to cases where no responder is installed, and are not
  // used.
  const Case cases[] = {
      {"the daemon cancels", kQuickTime6, false, {}, kNoCompressionChosen, 'gif '},
      {"a person cancels", kQuickTime6, true, platform::CancelAnswer(), kNoCompressionChosen,
       'gif '},
      {"the offered JPEG accepted",
       kQuickTime6,
       true,
       {noErr, codecNormalQuality, ""},
       noErr,
       'jpeg'},
      {"another codec chosen",
       kQuickTime6,
       true,
       {noErr, codecNormalQuality, "raw "},
       noErr,
       'raw '},
      {"no QuickTime: nothing is asked", 0, false, {}, kNoCompressionChosen, 'gif '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetQuickTime(c.quickTime);
    (void)platform::sim::TakeAskedQuestions();
    // Starts from a codec and quality that no choice in the table gives, so settings left alone by
    // a cancel can be told from settings written by a choice.
    PictureCompressionSettings settings = Settings('gif ', 1);
    settings.bytes[30] = 0x55;  // a byte the choice clears
    OSErr result = noErr;
    // The responder lives for this block alone. Without one, the picker's question gets the
    // daemon's own answer, which is to cancel.
    if (c.scripted) {
      platform::test::ScriptedResponder responder;
      responder.Expect(QuestionKind::kPicker, "SCRequestImageSettings", c.answer);
      result = ChooseJpegSettings(&settings);
    } else {
      result = ChooseJpegSettings(&settings);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(CompressionCodecType(settings), c.codec);
    // The marker byte shows both rules: a choice rewrites the settings beyond the codec and
    // quality, and a cancel leaves even this byte as it was.
    EXPECT_EQ(settings.bytes[30], result == noErr ? 0 : 0x55);
    if (result == noErr) {
      EXPECT_EQ(CompressionCodec(settings), 0u);
      EXPECT_EQ(CompressionDepth(settings), 0);
      EXPECT_EQ(CompressionQuality(settings), codecNormalQuality);
    }
    // A question the daemon cancels still counts as asked, so each case with QuickTime logs
    // exactly one. The log was emptied at the top of the loop, which keeps the cases from adding
    // up.
    EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), c.quickTime != 0 ? 1u : 0u);
  }
}

// A paste into a picture field: the Option key asks for the settings,
// which the daemon cancels (-9955: the picture stays as read); a person's
// choice, or the field's stored settings without the key, compress it.
TEST_F(DataEntryHelpersTest, APastedFieldPictureIsCompressedOnlyWithSettingsChosenOrStored) {
  const std::vector<UInt8> ramp = RampPicture(40, 30);
  const PictureCompressionSettings jpeg = Settings('jpeg', codecNormalQuality);
  struct Case {
    const char* what;
    bool optionKey;
    bool scripted;  // a person accepts the offered settings
    const PictureCompressionSettings* stored;
    OSErr choice;
    bool compressed;
  };
  // The first case has stored JPEG settings on purpose: cancelling must not fall back to them. The
  // second has none, so its compression can come only from the person's choice.
  const Case cases[] = {
      {"the Option key: the daemon cancels", true, false, &jpeg, kNoCompressionChosen, false},
      {"the Option key: a person accepts", true, true, nullptr, noErr, true},
      {"no key: the field's stored settings", false, false, &jpeg, noErr, true},
      {"no key and no stored settings", false, false, nullptr, noErr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::ReplaceScrapFromOutside({{'PICT', ramp}});
    Handle picture = nullptr;
    // No case expects 1, so the check below also proves that the call writes the choice on every
    // path, including those where nothing is asked.
    OSErr choice = 1;
    SInt32 size = 0;
    if (c.scripted) {
      platform::test::ScriptedResponder responder;
      responder.Expect(QuestionKind::kPicker, "SCRequestImageSettings",
                       Answer{noErr, codecNormalQuality, ""});
      size = ReadPastedFieldPicture(c.optionKey, c.stored, &picture, &choice);
    } else {
      size = ReadPastedFieldPicture(c.optionKey, c.stored, &picture, &choice);
    }
    EXPECT_EQ(choice, c.choice);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(size, SInt32(GetHandleSize(picture)));
    std::vector<UInt8> bytes = BytesOf(picture);
    EXPECT_EQ(std::vector<UInt8>(bytes.end() - 6, bytes.end()), kTrailer);
    bytes.resize(bytes.size() - 6);
    // Differing bytes stand for compression here; the trailer has been removed from one side and
    // was never in the other.
    EXPECT_EQ(bytes != ramp, c.compressed);
    DisposeHandle(picture);
  }
}

// A handle shorter than the trailer holds no picture, and none is read
// before its start.
TEST_F(DataEntryHelpersTest, APictureShorterThanItsTrailerIsEmpty) {
  // The sizes lie on both sides of the six-byte trailer: 5 and 6 both give 0, and 7 gives 1.
  for (Size size : {Size(0), Size(3), Size(5), Size(6), Size(7)}) {
    Handle h = NewHandle(size);
    EXPECT_EQ(PictureDataSize(h), size < 6 ? 0 : size - 6) << size;
    DisposeHandle(h);
  }
  EXPECT_EQ(PictureDataSize(nullptr), 0);
}

TEST_F(DataEntryHelpersTest, TheDateFormatFollowsTheMasksPositionsOrTheDisplayFormat) {
  // Builds a Pascal string, a length byte and then the characters; the texts must stay under 256
  // characters for the length to fit.
  auto pstr = [](const std::string& s) {
    std::vector<UInt8> p(1, UInt8(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
  };
  struct Case {
    const char* what;
    std::string filter;  // "-" for no compiled filter
    std::string format;
    SInt16 dateFormat;
  };
  // A filter with content decides alone: seven positions or a character filter give 4 even though
  // the format beside them is code 7. The format counts only when the filter is empty or absent.
  // "\x07" is one character whose code is 7, whereas "abcdefg" has 7 as its length byte; both give
  // date format 7.
  const Case cases[] = {
      {"eight input positions", "##/##/####", "", 7},
      {"six input positions", "##/##/##", "", 4},
      {"seven input positions", "##/##/###", "\x07", 4},
      {"a character filter", "&9", "\x07", 4},
      {"an empty filter: the format's code 7", "", "\x07", 7},
      {"no filter: the format's code 15", "-", "\x0F", 7},
      {"no filter: a format seven characters long", "-", "abcdefg", 7},
      {"no filter: another code", "-", "\x05", 4},
      {"no filter and no format", "-", "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle filter = nullptr;
    if (c.filter != "-") {
      // Receives the mask that compiling also produces; this test needs the returned handle and
      // nothing else.
      Str255 mask;
      filter = CompileEntryFilterText(pstr(c.filter).data(), mask);
      ASSERT_NE(filter, nullptr);
    }
    // The filter is only read here, so the test still owns the handle and disposes it afterwards.
    EXPECT_EQ(GetDateFormatForFilter(filter, pstr(c.format).data()), c.dateFormat);
    if (filter != nullptr) DisposeHandle(filter);
  }
}

TEST_F(DataEntryHelpersTest, APluginAreasNextNotificationRaisesTheEventSet) {
  EXPECT_EQ(GetAreaNotificationEvent(), 19);
  SetAreaNotificationEvent(18);
  EXPECT_EQ(GetAreaNotificationEvent(), 18);
  // The event number outlives the test, so the starting value is put back for tests that expect
  // 19.
  SetAreaNotificationEvent(19);
}

// ---- The choice lists' items.

// A 'List' resource: the header, then the level of items the nested
// vectors give (a text of 32 characters or more after its block).
struct Item {
  std::string text;
  std::vector<Item> children;
};
// Writes one level: for each item a word of 1, a 50-byte block, the long text if there is one,
// then the children as a level of their own. A zero word ends the level, so a single short item
// without children takes 2 + 50 + 2 = 54 bytes.
void AppendLevel(std::vector<UInt8>& bytes, const std::vector<Item>& items) {
  for (const Item& item : items) {
    bytes.push_back(0);
    bytes.push_back(1);
    std::vector<UInt8> block(50, 0);
    // A short text starts at byte 11 of the block, after its length at byte 10. With at most 31
    // characters it ends at byte 41, clear of the flags at 46 and 47.
    const bool longText = item.text.size() >= 32;
    if (!longText) {
      block[10] = UInt8(item.text.size());
      std::copy(item.text.begin(), item.text.end(), block.begin() + 11);
    }
    block[46] = item.children.empty() ? 0 : 1;
    block[47] = longText ? 1 : 0;
    bytes.insert(bytes.end(), block.begin(), block.end());
    if (longText) {
      // The length takes one byte, so a long text can have at most 255 characters.
      bytes.push_back(UInt8(item.text.size()));
      bytes.insert(bytes.end(), item.text.begin(), item.text.end());
    }
    if (!item.children.empty()) AppendLevel(bytes, item.children);
  }
  // Written even for a level without items, since this word is what tells a reader that the level
  // is over.
  bytes.push_back(0);
  bytes.push_back(0);
}
std::vector<UInt8> ListBytes(const std::vector<Item>& items) {
  // The 44 header bytes stay zero. An empty list is therefore 46 bytes, the header and one end
  // marker.
  std::vector<UInt8> bytes(44, 0);
  AppendLevel(bytes, items);
  return bytes;
}
// The texts in walking order, a level's children in brackets.
std::string Texts(const std::vector<ChoiceListItem>& items) {
  std::string out;
  for (const ChoiceListItem& item : items) {
    out += item.text + ";";
    if (!item.children.empty()) out += "[" + Texts(item.children) + "]";
  }
  return out;
}

TEST(ChoiceListItemsTest, ItemsReadLevelByLevelAndAShortReadKeepsWhatWasRead) {
  // The two lengths on either side of the point where a text moves out of its block.
  const std::string thirtyOne(31, 'a'), thirtyTwo(32, 'b');
  const std::vector<Item> tree = {
      {"A", {{"A1", {{"A1x", {}}}}, {"A2", {}}}}, {thirtyOne, {}}, {thirtyTwo, {}}};
  const std::vector<UInt8> whole = ListBytes(tree);
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    OSErr result;
    std::string texts;
  };
  // The cut of 10 bytes takes the two-byte end marker and the last 8 characters of the long text,
  // so that item is dropped whole. Cutting only the marker keeps every item but still answers -1.
  const Case cases[] = {
      {"three levels, short and long texts", whole, noErr,
       "A;[A1;[A1x;]A2;]" + thirtyOne + ";" + thirtyTwo + ";"},
      {"an empty list", ListBytes({}), noErr, ""},
      {"a header cut short", std::vector<UInt8>(whole.begin(), whole.begin() + 40), -1, ""},
      {"cut inside the last long text", std::vector<UInt8>(whole.begin(), whole.end() - 10), -1,
       "A;[A1;[A1x;]A2;]" + thirtyOne + ";"},
      {"the end marker missing", std::vector<UInt8>(whole.begin(), whole.end() - 2), -1,
       "A;[A1;[A1x;]A2;]" + thirtyOne + ";" + thirtyTwo + ";"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ChoiceListItem> items;
    EXPECT_EQ(ReadChoiceListItems(c.bytes.data(), Size(c.bytes.size()), &items), c.result);
    // Checked after failures too, because the items read before the cut have to be kept.
    EXPECT_EQ(Texts(items), c.texts);
  }
}

TEST(ChoiceListItemsTest, TheWalkGoesDepthFirstAndStopsAtTheFirstMatch) {
  const std::vector<UInt8> bytes = ListBytes({{"A", {{"A1", {}}, {"A2", {}}}}, {"B", {}}});
  std::vector<ChoiceListItem> items;
  ASSERT_EQ(ReadChoiceListItems(bytes.data(), Size(bytes.size()), &items), noErr);
  std::string seen;
  // Records each text the walk visits and asks it to stop at `last`; the result tells whether the
  // walk was stopped.
  auto upTo = [&](const std::string& last) {
    seen.clear();
    return WalkChoiceListItems(
        [&](ConstStr255Param text) {
          const std::string t(reinterpret_cast<const char*>(text + 1), text[0]);
          seen += t + ";";
          return t == last;
        },
        items);
  };
  // Stopping at A2 means B is not visited. No item is called C, so the second walk goes through
  // all four texts and answers false.
  EXPECT_TRUE(upTo("A2"));
  EXPECT_EQ(seen, "A;A1;A2;");
  EXPECT_FALSE(upTo("C"));
  EXPECT_EQ(seen, "A;A1;A2;B;");
}

}  // namespace
}  // namespace forms
