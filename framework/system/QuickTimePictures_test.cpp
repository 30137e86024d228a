// Picture import and export through the graphics components, over the
// drawing layer's codec table: the component lists for each QuickTime
// version, export and import in memory and in files (with the handle given
// back as it was on every path), the compression settings and recompression,
// the picture file chooser, the importer types of the open dialogs, the save
// translator and the importer VImageData asks.
#include "framework/system/QuickTimePictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/ImageImportHooks.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VImageData.h"
#include "framework/system/VSystem.h"
#include "platform/FileBytesForTests.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/Navigation.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageCompareForTests.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PngImages.h"

namespace {

using platform::test::Psnr;

using platform::Answer;
using platform::QuestionKind;
namespace draw = platform::draw;

// The two versions lie on either side of kQuickTimeVersion4: 0x06008000 is above 0x04000000 and
// opens every import and export path, while 0x03028000 falls between kQuickTimeVersion3 and it and
// so selects the 3.x rules.
constexpr SInt32 kVersion6 = 0x06008000;
constexpr SInt32 kVersion3 = 0x03028000;

// A colour ramp of w x h: no two pixels alike, smooth enough for JPEG.
platform::RGBImage Grid(SInt32 w, SInt32 h) {
  // Both sides must be at least 2, since the ramps below divide by w - 1 and h - 1.
  platform::RGBImage image{w, h, std::vector<UInt8>(size_t(w) * size_t(h) * 3)};
  for (SInt32 y = 0; y < h; ++y)
    for (SInt32 x = 0; x < w; ++x) {
      UInt8* p = image.rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
      // Integer steps that reach both ends: with w = 24, x = 0 gives 0, x = 1 gives 11 and x = 23
      // gives 255.
      p[0] = UInt8(x * 255 / (w - 1));
      p[1] = UInt8(y * 255 / (h - 1));
      // For the 24 x 16 picture of the fixture x - y runs from -15 to 23, so blue stays between 83
      // and 197 and does not wrap.
      p[2] = UInt8(128 + (x - y) * 3);
    }
  return image;
}

// Copies the block, so the result stays comparable after the handle has moved, changed size or
// been disposed of. A null handle or an empty master pointer gives no bytes.
std::vector<UInt8> HandleBytes(Handle h) {
  if (!h || !*h) return {};
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(p, p + GetHandleSize(h));
}

// Gives each test a temporary folder, QuickTime 6 and a 24 x 16 pixel picture. The fixture owns
// picture_: a test may lend the handle out but has to leave it alive, because TearDown kills it.
class QuickTimePicturesTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7qt.");
    ASSERT_FALSE(folder_.empty());
    // The trailing colon lets Colon() append a bare file name; Posix() builds the slash path of
    // the same file for the checks made outside the framework.
    colon_ = platform::ColonPathFromPosix(folder_) + ":";
    SetVersion(kVersion6);
    Handle pict = nullptr;
    ASSERT_EQ(platform::WritePixelPict(Grid(24, 16), &pict), noErr);
    picture_ = reinterpret_cast<PicHandle>(pict);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT ended SetUp early, and then no picture exists yet.
    if (picture_) KillPicture(picture_);
    // The version is cached, so resetting Gestalt alone is not enough: the second call reads it
    // again, and the next test does not inherit the version of this one.
    platform::sim::ResetGestalt();
    InitQuickTimeVersion();
    // Closes what UseApplicationResources opened, for the tests that called it.
    platform::CloseAllResFiles();
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing out of TearDown.
    std::filesystem::remove_all(folder_, ec);
    FrameworkTest::TearDown();
  }
  // Setting the simulated Gestalt answer changes nothing by itself, as GetQuickTimeVersion answers
  // the cached value. Both steps are needed, in this order.
  static void SetVersion(SInt32 version) {
    platform::sim::SetGestalt('qtim', version);
    InitQuickTimeVersion();
  }
  // The application's compiled resources as the engine's resource file.
  void UseApplicationResources() {
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr) << "Q7_RESOURCE_FILE names the compiled resources";
    const SInt16 ref = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(ref, 0);
    // The handler is stored in the host and runs after this function's locals are gone, so it
    // captures the reference number by value. It has to be in place before ReloadEnvironment,
    // which is what leads to the new resource file.
    FakeHost::Instance().handlers[kHostSelEnvironment] = [ref](HostParamBlock* b) {
      b->answer = ref;
    };
    Framework().engine->ReloadEnvironment();
    ASSERT_NE(Framework().resFile, nullptr);
  }
  std::string Posix(const std::string& name) const { return folder_ + "/" + name; }
  std::string Colon(const std::string& name) const { return colon_ + name; }
  // The pixels the picture plays as.
  static platform::RGBImage Played(Handle pict) {
    platform::RGBImage image;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // On a failure the caller still gets an image, and its own size or pixel checks go on from
    // there.
    EXPECT_EQ(
        draw::PictureWorldImage(reinterpret_cast<const UInt8*>(*pict), GetHandleSize(pict), &image),
        noErr);
    return image;
  }
  Handle PictHandle() const { return reinterpret_cast<Handle>(picture_); }

  std::string folder_;
  std::string colon_;
  PicHandle picture_ = nullptr;
};

// Runs each version and component type through ListGraphicsComponents and compares the whole list.
// The type and creator of a case are checked per element, so the zeros in the rows with an empty
// list are not compared with anything.
TEST_F(QuickTimePicturesTest, ComponentListsFollowTheQuickTimeVersion) {
  struct Case {
    const char* what;
    SInt32 version;
    OSType asked;
    std::vector<OSType> subtypes;
    OSType type;
    OSType creator;
  };
  // The order counts, as the lists are compared as vectors. The last three importers, 'TPIC', 'ICO
  // ' and 'PNM ', have no exporter, which is why there are two lists.
  const std::vector<OSType> writable = {'PICT', 'PNGf', 'JPEG', 'GIFf', 'TIFF', 'BMPf'};
  const std::vector<OSType> readable = {'PICT', 'PNGf', 'JPEG', 'GIFf', 'TIFF',
                                        'BMPf', 'TPIC', 'ICO ', 'PNM '};
  const Case cases[] = {
      {"4.0 and later, exporters", kVersion6, 'grex', writable, 'grex', 'Q706'},
      {"4.0 and later, importers", kQuickTimeVersion4, 'grip', readable, 'grip', 'Q706'},
      {"another component type", kVersion6, 'abcd', {}, 0, 0},
      // 3.x lists the PICT importer's export types whatever was asked.
      {"3.x, exporters asked", kVersion3, 'grex', writable, 'grip', 'ogle'},
      {"3.x, importers asked", kVersion3, 'grip', writable, 'grip', 'ogle'},
      {"2.x", 0x02000000, 'grex', {}, 0, 0},
      {"no QuickTime", 0, 'grip', {}, 0, 0},
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    EXPECT_EQ(GetQuickTimeVersion(), c.version) << c.what;
    // The list belongs to the caller; the deleter of ComponentListPtr removes its elements with it
    // at the end of each pass.
    ComponentListPtr list(ListGraphicsComponents(c.asked));
    // A version or type without components gives an empty list, not null.
    ASSERT_NE(list, nullptr) << c.what;
    std::vector<OSType> subtypes;
    // List positions start at 1, so the last one is GetCount() itself.
    for (SInt32 i = 1; i <= list->GetCount(); ++i) {
      const auto* info = static_cast<const VQT_IEComponentInfo*>(list->GetAt(i));
      subtypes.push_back(info->GetComponentSubtype());
      EXPECT_EQ(info->GetComponentType(), c.type) << c.what;
      EXPECT_EQ(info->GetDefaultCreator(), c.creator) << c.what;
      EXPECT_EQ(info->GetDefaultFileType(), info->GetComponentSubtype()) << c.what;
      EXPECT_GT(info->GetName().GetLength(), 0) << c.what;
      // The 3.x list carries no information strings.
      EXPECT_EQ(info->GetInformation().GetLength() == 0, c.version < kQuickTimeVersion4) << c.what;
    }
    EXPECT_EQ(subtypes, c.subtypes) << c.what;
  }
}

TEST_F(QuickTimePicturesTest, FrameworkStartReadsTheVersionOnce) {
  // SetUp has already cached version 6, so reading 3.x after the restart shows that InitFramework
  // asked Gestalt again.
  platform::sim::SetGestalt('qtim', kVersion3);
  framework::ResetForTests();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(GetQuickTimeVersion(), kVersion3);
  // Later answers of Gestalt change nothing until the next start.
  platform::sim::SetGestalt('qtim', kVersion6);
  EXPECT_EQ(GetQuickTimeVersion(), kVersion3);
  // QueryQuickTime forwards to InitQuickTimeVersion, so here the cached 3.x gives way to the
  // version 6 set above without a new framework start.
  QueryQuickTime();
  EXPECT_EQ(GetQuickTimeVersion(), kVersion6);
}

TEST_F(QuickTimePicturesTest, ExportWithoutAnExporterAnswersNullAndLeavesNoHandle) {
  struct Case {
    const char* what;
    SInt32 version;
    OSType subtype;
  };
  const Case cases[] = {
      {"a format read but never written", kVersion6, 'TPIC'},
      {"an unknown format", kVersion6, 'XXXX'},
      {"QuickTime 3.x", kVersion3, 'PNGf'},
      {"no QuickTime", 0, 'JPEG'},
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    // Counted after the version is set and directly before the export, so a difference can only
    // come from QTExportPicture.
    const SInt32 handles = platform::sim::LiveHandleCount();
    EXPECT_EQ(QTExportPicture(picture_, c.subtype), nullptr) << c.what;
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.what;
  }
  // Back to version 6, so that the null picture and not the version is the reason for the null
  // answer.
  SetVersion(kVersion6);
  EXPECT_EQ(QTExportPicture(nullptr, 'PNGf'), nullptr);
}

TEST_F(QuickTimePicturesTest, ExportAndDataImportGiveTheSamePixels) {
  // The reference is what the picture plays as, not the array from Grid, so both sides of the
  // comparison go through the same drawing code.
  const platform::RGBImage source = Played(PictHandle());
  for (OSType format : {'PNGf', 'GIFf', 'TIFF', 'BMPf', 'PICT', 'JPEG'}) {
    Handle data = QTExportPicture(picture_, format);
    ASSERT_NE(data, nullptr) << format;
    PicHandle back = ImportPictureFromData(data);
    // The exported data goes before the imported picture is played, so the picture has to hold its
    // own copy of what it needs.
    DisposeHandle(data);
    ASSERT_NE(back, nullptr) << format;
    const platform::RGBImage played = Played(reinterpret_cast<Handle>(back));
    KillPicture(back);
    ASSERT_EQ(played.width, 24) << format;
    ASSERT_EQ(played.height, 16) << format;
    // JPEG loses detail, so its pixels are held to a signal-to-noise ratio instead of equality;
    // the formats in the last branch have to match exactly.
    if (format == 'JPEG') {
      EXPECT_GE(Psnr(source, played), 30.0);
    } else if (format == 'GIFf') {
      // The grid's colours are not all in the standard 8-bit table: each
      // lands on its nearest entry.
      EXPECT_GE(Psnr(source, played), 20.0);
    } else {
      EXPECT_EQ(played.rgb, source.rgb) << format;
    }
  }
  // Data import needs QuickTime 4.0.
  Handle png = QTExportPicture(picture_, 'PNGf');
  ASSERT_NE(png, nullptr);
  SetVersion(kVersion3);
  EXPECT_EQ(ImportPictureFromData(png), nullptr);
  DisposeHandle(png);
  EXPECT_EQ(ImportPictureFromData(nullptr), nullptr);
}

TEST_F(QuickTimePicturesTest, FileImportAnswersItsCodes) {
  std::vector<UInt8> png;
  ASSERT_EQ(draw::EncodePng(Grid(8, 4), &png), noErr);
  platform::test::WriteFileBytes(Posix("grid.png"), png);
  platform::test::WriteFileBytes(Posix("notes.txt"), {'h', 'e', 'l', 'l', 'o'});
  // Half of the file keeps the PNG signature at its start, so this case differs from notes.txt:
  // the format can be recognised, but its data ends too early. Both answer 600.
  std::vector<UInt8> truncated(png.begin(), png.begin() + SInt64(png.size()) / 2);
  platform::test::WriteFileBytes(Posix("cut.png"), truncated);
  struct Case {
    const char* what;
    const char* name;
    // Passed to FailAllocationAfter; 0 means that no allocation fails.
    SInt32 failAllocation;
    SInt32 code;
  };
  const Case cases[] = {
      {"a PNG", "grid.png", 0, 0},
      {"a file no importer reads", "notes.txt", 0, 600},
      {"a damaged PNG", "cut.png", 0, 600},
      {"a missing file", "none.png", 0, 600},
      {"memory runs out", "grid.png", 1, 100},
  };
  // No version check: even without QuickTime a file imports.
  SetVersion(0);
  for (const Case& c : cases) {
    // Made before the handles are counted, so that what the file object allocates for itself is
    // not taken for a leak of the import.
    VFile file(Colon(c.name));
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(c.failAllocation);
    // No case expects -1, so a code that ImportPictureFile forgot to write would show.
    SInt32 code = -1;
    PicHandle picture = ImportPictureFile(&file, &code);
    // Switched off before the checks, which may allocate memory themselves.
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(code, c.code) << c.what;
    // The picture and the code have to agree: a picture with 0, and null with 100 or 600.
    EXPECT_EQ(picture != nullptr, c.code == 0) << c.what;
    if (picture) {
      Rect frame{};
      ASSERT_EQ(platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*picture),
                                        GetHandleSize(reinterpret_cast<Handle>(picture)), &frame),
                noErr);
      EXPECT_EQ(frame.right - frame.left, 8) << c.what;
      EXPECT_EQ(frame.bottom - frame.top, 4) << c.what;
      KillPicture(picture);
    }
    // The successful case has killed its picture by now, so every case has to end with the count
    // it began with. The next check does the same for open forks, also after a failed read.
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.what;
    EXPECT_EQ(platform::OpenForkCount(), 0) << c.what;
  }
}

TEST_F(QuickTimePicturesTest, ExportToFileGivesTheHandleBackOnEveryPath) {
  // Taken once for all cases: each pass exports the same picture_, so damage done in one pass
  // would also show in those after it.
  const std::vector<UInt8> before = HandleBytes(PictHandle());
  const std::vector<UInt8> old = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    OSType type;
    bool dialog;
    Answer answer;
    SInt32 failAllocation;
    SInt32 failFileIO;
    OSErr result;
    const char* written;  // the file that holds the export, or null
  };
  // Each row differs from the plain PNG export in one respect. The two failure counters are
  // separate: the allocation failure gives memFullErr and the file failure ioErr, and in both the
  // old file has to survive.
  const Case cases[] = {
      {"PNG without a dialog", 'PNGf', false, {}, 0, 0, noErr, "out.png"},
      {"PICT keeps the document header", 'PICT', false, {}, 0, 0, noErr, "out.png"},
      {"the dialog names another file", 'PNGf', true, {noErr, 0, ""}, 0, 0, noErr, "chosen.png"},
      {"the dialog cancelled", 'PNGf', true, platform::CancelAnswer(), 0, 0, userCanceledErr,
       nullptr},
      {"no room for the header", 'PNGf', false, {}, 1, 0, memFullErr, nullptr},
      {"the write fails", 'PNGf', false, {}, 0, 1, ioErr, nullptr},
      {"a format without an exporter", 'TPIC', false, {}, 0, 0, -2003, nullptr},
  };
  for (const Case& c : cases) {
    // Puts the three old bytes back before each case, since a successful case has overwritten
    // them. A failed export must leave exactly these.
    platform::test::WriteFileBytes(Posix("out.png"), old);
    std::filesystem::remove(Posix("chosen.png"));
    VFile file(Colon("out.png"));
    platform::test::ScriptedResponder responder;
    if (c.dialog) {
      Answer answer = c.answer;
      // The table leaves the path of an accepting answer open, and it is filled in here. A
      // cancelling answer has another result and stays as it is.
      if (answer.result == noErr) answer.text = Colon("chosen.png");
      responder.Expect(QuestionKind::kFileDialog, "", answer);
    }
    // Makes a handle's block move when its size changes, so code that keeps using a pointer taken
    // before the resize would give wrong bytes in the comparison below.
    platform::sim::SetMoveOnResize(true);
    platform::sim::FailAllocationAfter(c.failAllocation);
    platform::sim::FailFileIOAfter(c.failFileIO);
    const OSErr err = ExportPictureToFile(&file, picture_, c.type, c.dialog);
    // All three simulated conditions end before the checks, which allocate handles and read files
    // on their own account.
    platform::sim::FailFileIOAfter(0);
    platform::sim::FailAllocationAfter(0);
    platform::sim::SetMoveOnResize(false);
    EXPECT_EQ(err, c.result) << c.what;
    EXPECT_EQ(HandleBytes(PictHandle()), before) << c.what;
    std::string path;
    file.CopyPath(&path);
    // The file object takes the chosen name only when the dialog was accepted and the file
    // written. After a cancel, or without a dialog, it still names out.png.
    EXPECT_EQ(path, Colon(c.written && c.dialog ? c.written : "out.png")) << c.what;
    if (!c.written) {
      EXPECT_EQ(platform::test::ReadFileBytes(Posix("out.png")), old) << c.what;
      EXPECT_FALSE(std::filesystem::exists(Posix("chosen.png"))) << c.what;
      continue;
    }
    const std::vector<UInt8> bytes = platform::test::ReadFileBytes(Posix(c.written));
    if (c.type == 'PICT') {
      // The document is the picture's own bytes behind a 512-byte header of zeros, while the
      // handle in memory has already been compared as unchanged.
      ASSERT_EQ(bytes.size(), before.size() + 512) << c.what;
      EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 512), std::vector<UInt8>(512))
          << c.what;
    } else {
      // A second export in memory gives the expected bytes, so the file has to hold what
      // QTExportPicture answers and nothing more.
      Handle expected = QTExportPicture(picture_, c.type);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(bytes, HandleBytes(expected)) << c.what;
      DisposeHandle(expected);
    }
    FSCatalogInfo info;
    FSRef ref;
    ASSERT_EQ(FSMakeRefFromColonPath(Colon(c.written), &ref), noErr);
    ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
    // The Finder type has to be the one asked for, even where it does not fit the name: the PICT
    // case writes out.png.
    EXPECT_EQ(info.fileType, c.type) << c.what;
  }
  // The missing picture is answered first, so the null file object does no harm.
  EXPECT_EQ(ExportPictureToFile(nullptr, nullptr, 'PNGf', false), noErr);
  EXPECT_EQ(platform::OpenForkCount(), 0);
}

TEST_F(QuickTimePicturesTest, FilesRoundTripThroughTheWritableFormats) {
  const platform::RGBImage source = Played(PictHandle());
  for (OSType type : {'PICT', 'PNGf', 'TIFF', 'BMPf', 'JPEG'}) {
    // Every format is written over the same file, and the name has no extension that could tell
    // the formats apart.
    VFile file(Colon("round"));
    ASSERT_EQ(ExportPictureToFile(&file, picture_, type, false), noErr) << type;
    SInt32 code = -1;
    PicHandle back = ImportPictureFile(&file, &code);
    ASSERT_EQ(code, 0) << type;
    ASSERT_NE(back, nullptr) << type;
    const platform::RGBImage played = Played(reinterpret_cast<Handle>(back));
    if (type == 'JPEG')
      EXPECT_GE(Psnr(source, played), 30.0);
    else
      EXPECT_EQ(played.rgb, source.rgb) << type;
    // A JPEG imported and exported again is the file byte for byte.
    if (type == 'JPEG') {
      // Re-encoding a decoded JPEG would normally change its bytes, so equality shows that the
      // imported picture carries the original data and that the export hands it back.
      Handle again = QTExportPicture(back, 'JPEG');
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(HandleBytes(again), platform::test::ReadFileBytes(Posix("round")));
      DisposeHandle(again);
    }
    KillPicture(back);
  }
}

TEST_F(QuickTimePicturesTest, CompressionSettingsAskThePicker) {
  // The dialog works on 'PICT' 9000 of these resources; without the test image the function
  // answers false and asks nothing.
  UseApplicationResources();
  // The starting point of each case: JPEG, depth 32, normal quality. A case that is not accepted
  // has to leave these values as they are.
  const SCSpatialSettings original{kJPEGCodecType, 0, 32, codecNormalQuality};
  struct Case {
    const char* what;
    SInt32 version;
    bool scripted;
    Answer answer;
    bool accepted;
    SCSpatialSettings after;
  };
  // An accepting answer carries the quality as its number and the codec as its text. So 0x300 with
  // "raw " becomes raw at high quality, while 5000 with no text keeps JPEG and is cut down to
  // codecLosslessQuality.
  const Case cases[] = {
      {"the daemon cancels", kVersion6, false, {}, false, original},
      {"accepted with another codec and quality",
       kVersion6,
       true,
       {noErr, 0x300, "raw "},
       true,
       {kRawCodecType, 0, 32, codecHighQuality}},
      {"a quality past lossless is held there",
       kVersion6,
       true,
       {noErr, 5000, ""},
       true,
       {kJPEGCodecType, 0, 32, codecLosslessQuality}},
      {"cancelled by the script", kVersion6, true, platform::CancelAnswer(), false, original},
      {"no QuickTime: nothing asked", 0, false, {}, false, original},
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    // Throws away questions recorded earlier, so the count below belongs to this case alone.
    platform::sim::TakeAskedQuestions();
    SCSpatialSettings settings = original;
    bool accepted = false;
    // The scripted responder lives only inside this block. In the other branch the question meets
    // the default policy, which cancels.
    if (c.scripted) {
      platform::test::ScriptedResponder responder;
      responder.Expect(QuestionKind::kPicker, "SCRequestImageSettings", c.answer);
      accepted = RequestImageCompressionSettings(&settings);
    } else {
      accepted = RequestImageCompressionSettings(&settings);
    }
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(settings.codecType, c.after.codecType) << c.what;
    EXPECT_EQ(settings.spatialQuality, c.after.spatialQuality) << c.what;
    EXPECT_EQ(settings.depth, c.after.depth) << c.what;
    const auto asked = platform::sim::TakeAskedQuestions();
    // A cancelled dialog counts as one question too; only the case without QuickTime returns
    // before asking.
    ASSERT_EQ(asked.size(), c.version ? 1u : 0u) << c.what;
    if (!asked.empty()) {
      // The test image is the application's 'PICT' 9000.
      const auto& texts = asked[0].texts;
      EXPECT_NE(std::find(texts.begin(), texts.end(), "test image PICT 9000, 100 x 100"),
                texts.end())
          << c.what;
    }
  }
}

TEST_F(QuickTimePicturesTest, RecompressionRefusesCodecsItDoesNotWrite) {
  // The source works on the fixture's own handle. DetachHandle further down takes it out again, so
  // that picture_ remains for TearDown to kill.
  VPictData source(PictHandle(), false);
  for (OSType codec : {kAnimationCodecType, kVideoCodecType, kGraphicsCodecType, kCinepakCodecType,
                       OSType('abcd')}) {
    VPictData destination;
    const SCSpatialSettings settings{codec, 0, 32, codecNormalQuality};
    EXPECT_EQ(QTCompressPicture(&source, &destination, &settings), noCodecErr) << codec;
    // The codec is refused before anything is stored, so the destination stays empty and not half
    // filled.
    EXPECT_FALSE(destination.HasData()) << codec;
  }
  for (OSType codec : {kJPEGCodecType, kRawCodecType}) {
    VPictData destination;
    const SCSpatialSettings settings{codec, 0, 32, codecHighQuality};
    ASSERT_EQ(QTCompressPicture(&source, &destination, &settings), noErr) << codec;
    ASSERT_TRUE(destination.HasData()) << codec;
    // Recompression changes the coding and not the frame: the size is still that of the 24 x 16
    // grid.
    EXPECT_EQ(destination.GetWidth(), 24) << codec;
    EXPECT_EQ(destination.GetHeight(), 16) << codec;
  }
  (void)source.DetachHandle();
  VPictData empty;
  VPictData destination;
  const SCSpatialSettings settings{kJPEGCodecType, 0, 32, codecHighQuality};
  // The codec here is one that can be written, so paramErr can only come from the source without a
  // picture.
  EXPECT_EQ(QTCompressPicture(&empty, &destination, &settings), paramErr);
}

TEST_F(QuickTimePicturesTest, AnEmptyPictureNeedsNoPort) {
  PicHandle picture = NewEmptyPicture();
  ASSERT_NE(picture, nullptr);
  // Ten bytes are the size word (2) and the frame's four words (8), the least that the comparison
  // below reads.
  ASSERT_GE(GetHandleSize(reinterpret_cast<Handle>(picture)), 10);
  // The frame's four words follow the size word.
  const std::vector<UInt8> bytes = HandleBytes(reinterpret_cast<Handle>(picture));
  // Eight zero bytes are the frame 0, 0, 0, 0.
  EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 2, bytes.begin() + 10), std::vector<UInt8>(8));
  KillPicture(picture);
  GrafPtr port = nullptr;
  GetPort(&port);
  // The current port is still null, so the picture was made without setting one and leaving it
  // behind.
  EXPECT_EQ(port, nullptr);
}

TEST_F(QuickTimePicturesTest, ThePictureFileDialogListsTheImportersTypes) {
  UseApplicationResources();
  std::vector<UInt8> png;
  ASSERT_EQ(draw::EncodePng(Grid(8, 4), &png), noErr);
  platform::test::WriteFileBytes(Posix("shot.png"), png);
  {
    platform::test::ScriptedResponder responder;
    // The callback supplies no file, and the question ends without a choice: the answer is null.
    // The block ends this responder before the next one is set up.
    responder.ExpectThenCall(QuestionKind::kFileDialog, "FGET 9000", [](const auto&) {});
    EXPECT_EQ(ChoosePictureFile(nullptr), nullptr);
  }
  platform::test::ScriptedResponder responder;
  responder.Expect(QuestionKind::kFileDialog, "FGET 9000", Answer{noErr, 0, Colon("shot.png")});
  // The caller owns the chosen file, hence the unique_ptr.
  std::unique_ptr<VFile> chosen(ChoosePictureFile(nullptr));
  ASSERT_NE(chosen, nullptr);
  std::string path;
  chosen->CopyPath(&path);
  EXPECT_EQ(path, Colon("shot.png"));
}

TEST_F(QuickTimePicturesTest, ImporterTypesJoinTheFiltersAndLeaveWithThem) {
  VSystem* system = Framework().system;
  // Counted before any filter exists. Types that the map does not know are registered while
  // importer types are added, and the last check wants this count back once the filters are gone.
  const SInt32 rows = system->CountFileTypes();
  {
    VGetFileDialogFilter set({}, {}, 0);
    // Handed to the set on the next line and not deleted here; it goes when the set leaves the
    // block.
    auto* filter = new VFileFilter("Pictures", 0, 0);
    set.AddFileFilter(filter);
    AddGraphicsImporterTypes(&set, filter);
    for (const draw::ImageCodecRow& row : draw::ImageCodecTable()) {
      if (!row.readable) continue;
      // Asks the same map that AddGraphicsImporterTypes uses. A result other than 0 means that the
      // subtype is known by now, either from the start or because the call registered it.
      const OSType type = system->MapFileType(row.fileType, false, nullptr);
      EXPECT_NE(type, 0u) << row.name;
      EXPECT_NE(std::find(filter->GetTypes().begin(), filter->GetTypes().end(), type),
                filter->GetTypes().end())
          << row.name;
      EXPECT_TRUE(set.AcceptsType(type)) << row.name;
    }
    // A file without a Finder type is known by its name's extension.
    EXPECT_TRUE(filter->MatchesNameAndType("scan.tif", 0, &set));
    EXPECT_TRUE(filter->MatchesNameAndType("logo.ico", 0, &set));
    EXPECT_FALSE(filter->MatchesNameAndType("notes.txt", 0, &set));
  }
  EXPECT_EQ(system->CountFileTypes(), rows);
}

TEST_F(QuickTimePicturesTest, TheSaveTranslatorOwnsItsReply) {
  NavReplyRecord reply;
  reply.validRecord = true;
  // The counter is compared as a difference, since earlier tests may have disposed of replies as
  // well.
  const SInt32 disposed = platform::sim::DisposedNavReplies();
  {
    VNavTranslator translator(reply, true);
    EXPECT_EQ(translator.GetKind(), 20033);
    EXPECT_TRUE(translator.TranslatesAsCopy());
    translator.SetFirstSetting(7);
    translator.SetSecondSetting(-3);
    // Overrides the true given to the constructor, so the CompleteSave below runs with the copy
    // flag off.
    translator.SetTranslateAsCopy(false);
    EXPECT_EQ(translator.GetFirstSetting(), 7);
    EXPECT_EQ(translator.GetSecondSetting(), -3);
    EXPECT_FALSE(translator.TranslatesAsCopy());
    EXPECT_TRUE(translator.CompleteSave());
    // Completing the save does not dispose of the reply. Only the destructor does, once, as the
    // count after the block shows.
    EXPECT_EQ(platform::sim::DisposedNavReplies(), disposed);
  }
  EXPECT_EQ(platform::sim::DisposedNavReplies(), disposed + 1);
  // A reply that was never filled does not complete.
  VNavTranslator empty(NavReplyRecord{}, false);
  // A default record has no validRecord set, which is the one thing that the first reply had in
  // addition.
  EXPECT_FALSE(empty.CompleteSave());
}

TEST_F(QuickTimePicturesTest, ImageDataImportsThroughTheInstalledImporter) {
  std::vector<UInt8> png;
  ASSERT_EQ(draw::EncodePng(Grid(6, 5), &png), noErr);
  platform::test::WriteFileBytes(Posix("small.png"), png);
  platform::test::WriteFileBytes(Posix("notes.txt"), {'x'});
  // The hook is shared by all image data in the process, so the last line of the test puts the
  // empty set of hooks back.
  CurrentImageImportHooks().importPictureFile = ImportPictureFileForImageData;
  VPictData data;
  VFile file(Colon("small.png"));
  EXPECT_EQ(data.ImportFromFile(&file), 0);
  EXPECT_EQ(data.GetWidth(), 6);
  EXPECT_EQ(data.GetHeight(), 5);
  VPictData none;
  VFile text(Colon("notes.txt"));
  // The importer's own code comes through ImportFromFile unchanged, and the data object stays
  // empty.
  EXPECT_EQ(none.ImportFromFile(&text), 600);
  EXPECT_FALSE(none.HasData());
  CurrentImageImportHooks() = ImageImportHooks{};
}

}  // namespace
