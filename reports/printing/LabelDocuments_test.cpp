/*
 * Builds label files and settings records byte by byte, loads them and checks the program-wide
 * document that results. The chunk helpers feed EtiqFile, SettingsRecord makes the fixed-size
 * form, and the fixture hands the bytes over in a handle (LoadBytes) or as a file on disk
 * (FileNamed, then LoadLabelFile). The tests share global state: the current document, table 1's
 * kept settings, the printing session and the simulated failure hooks. SetUp and TearDown renew
 * the document, the session and the hooks, while a test that loads a settings file releases the
 * table's labelSettings handle itself.
 */
#include "reports/printing/LabelDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PrintRecords.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/TextMetrics.h"
#include "reports/printing/PrintJob.h"
#include "shell/AppFolders.h"
#include "shell/ErrorReporting.h"

namespace reports {
namespace labeltest {
namespace {

// ---- Label files written by hand, byte by byte, in either order ----

class Bytes {
 public:
  // The byte order is fixed here for the whole buffer; W16 and W32 follow it, while Raw, Fill and
  // PStr write their bytes as given.
  explicit Bytes(bool little = false) : little_(little) {}
  // Keeps the low 16 bits, so -1 is stored as FF FF in either order. Returning the buffer lets a
  // record be written as one chain in its stored order.
  Bytes& W16(SInt32 v) {
    UInt8 b[2];
    little_ ? platform::WriteLE16(b, UInt16(v)) : platform::WriteBE16(b, UInt16(v));
    b_.insert(b_.end(), b, b + 2);
    return *this;
  }
  // Takes 64 bits so that container sizes and negative numbers both pass without a cast at the
  // call; the low 32 bits are stored.
  Bytes& W32(SInt64 v) {
    UInt8 b[4];
    little_ ? platform::WriteLE32(b, UInt32(v)) : platform::WriteBE32(b, UInt32(v));
    b_.insert(b_.end(), b, b + 4);
    return *this;
  }
  Bytes& Raw(const std::vector<UInt8>& v) {
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  Bytes& Fill(std::size_t n, UInt8 v = 0) {
    b_.insert(b_.end(), n, v);
    return *this;
  }
  // A length-prefixed string in a field of `capacity` bytes: never swapped.
  Bytes& PStr(const std::string& s, std::size_t capacity) {
    // The string may hold at most capacity - 1 bytes: the fill count below is unsigned and would
    // wrap to a huge number for a longer one. "one" in 42 bytes gives the length 3, three letters
    // and 38 zeros.
    b_.push_back(UInt8(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return Fill(capacity - 1 - s.size());
  }
  // Top, left, bottom, right, the member order of Rect, as four separately swapped words.
  Bytes& Rect4(SInt16 t, SInt16 l, SInt16 b, SInt16 r) { return W16(t).W16(l).W16(b).W16(r); }
  const std::vector<UInt8>& Get() const { return b_; }
  bool little() const { return little_; }

 private:
  bool little_;
  std::vector<UInt8> b_;
};

// One IFF chunk before it is framed: the body alone, without the id, the size and the pad byte
// that EtiqFile adds.
struct Chunk {
  std::string id;
  std::vector<UInt8> body;
};

// A FORM 'ETIQ' of the chunks; `little` writes the headers (and the ids of
// the top chunk) as the other byte order does: 'MROF', 'QITE'.
std::vector<UInt8> EtiqFile(const std::vector<Chunk>& chunks, bool little = false) {
  // An id is a 32-bit value to a reader of the other order, so its four letters are reversed along
  // with the sizes. The chunk ids go through this too: 'Desc' becomes 'cseD'.
  auto id = [&](const std::string& s) {
    std::vector<UInt8> v(s.begin(), s.end());
    if (little) std::reverse(v.begin(), v.end());
    return v;
  };
  Bytes inner(little);
  inner.Raw(id("ETIQ"));
  for (const Chunk& c : chunks) {
    inner.Raw(id(c.id)).W32(SInt64(c.body.size())).Raw(c.body);
    // IFF chunks start on even offsets. The pad byte is not counted in the chunk's own size, but
    // it is in the FORM's: a 151-byte 'Elem' states 151 and takes 8 + 151 + 1 = 160 bytes.
    if (c.body.size() % 2) inner.Fill(1);
  }
  Bytes file(little);
  // The FORM size counts what follows it, the type id included, and so leaves out the 8 bytes of
  // 'FORM' and the size itself.
  file.Raw(id("FORM")).W32(SInt64(inner.Get().size())).Raw(inner.Get());
  return file.Get();
}

// The body is 4 bytes, so in a file that starts with this chunk the version stands at offset 20
// and the count at 22: 12 bytes of FORM header, then 8 of chunk header.
Chunk Desc(SInt16 version, SInt16 count, bool little = false) {
  return {"Desc", Bytes(little).W16(version).W16(count).Get()};
}

// A 'Bloc' of 490 bytes: label 100 x 50, first label 2, 4 rows of 3
// columns, columns first, method "LabelMethod", kept word stored as 10.
Chunk Bloc(bool little = false) {
  Bytes b(little);
  // Seven rectangles with different corners, so that one read from the wrong place shows.
  // Rectangle r has top r and right r + 3; the sixth, with top 5, is the one expected in
  // labelFrame.
  for (int r = 0; r < 7; ++r) b.Rect4(SInt16(r), SInt16(r + 1), SInt16(r + 2), SInt16(r + 3));
  b.Raw({7, 8, 1, 0});                      // two flags, columnsFirst, methodPerLabel
  b.W16(5).W16(5).W16(5);                   // three words, reset after reading
  b.W16(100).W16(50).W16(2).W16(4).W16(3);  // width, height, first label, rows, columns
  b.W16(11).W16(12).W16(13).W16(14);        // top, bottom, left, right margins
  b.W16(6).W16(8).W16(2).W16(-1);           // gaps, copies, labelForm
  b.PStr("one", 42).PStr("two", 42).PStr("LabelMethod", 42);
  // The last of these four longs is the kept one: 10 in the file is expected as 7 in the document.
  b.W32(21).W32(22).W32(23).W32(10);
  b.PStr("document text", 256);
  return {"Bloc", b.Get()};
}

// A version 65 or 67 'Elem' of 151 bytes.
Chunk Elem(SInt16 kind, Rect r, SInt16 textLength, SInt16 references, bool little = false) {
  Bytes b(little);
  b.Rect4(r.top, r.left, r.bottom, r.right);
  // The first pattern differs in each byte, so a pattern swapped by words or longs would show:
  // Summary prints its first byte, 0x11, as pat17. The second pattern is a plain run of 0xAA.
  b.Raw({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}).Fill(8, 0xAA);
  b.Raw({1});  // bold
  // States how many characters of the preceding 'TEXT' chunk belong to this element; the text
  // itself is not stored here.
  b.W16(textLength);
  b.PStr("###", 42).PStr("Geneva", 42);
  // Eleven words in a fixed order: the first is the font number (3), the sixth the text size (12)
  // and the eighth the element's kind.
  b.W16(3).W16(1).W16(2).W16(-1).W16(0).W16(12).W16(1).W16(kind).W16(4).W16(0).W16(9);
  // Counts pairs, not words: 2 claims two (table, field) pairs, or 8 bytes, of the preceding
  // 'FFTS' chunk.
  b.W16(references);
  b.W32(1).W32(2).W32(3).W32(4);
  return {"Elem", b.Get()};
}

// A version 6 'Elem' of 423 bytes with its text and five (table, field) pairs.
Chunk Elem6(SInt16 kind, Rect r, const std::string& text, std::vector<SInt16> pairs,
            bool little = false) {
  Bytes b(little);
  b.Rect4(r.top, r.left, r.bottom, r.right);
  b.Fill(16, 0xFF).Raw({0});
  // This version carries the caption inside the element in a 256-byte string field, so there is no
  // separate length word and no 'TEXT' chunk; `text` can have at most 255 characters.
  b.PStr(text, 256).PStr("", 42).PStr("Geneva", 42);
  b.W16(3).W16(1).W16(2).W16(-1).W16(0).W16(12).W16(1).W16(kind).W16(4).W16(0).W16(9);
  // The five pairs take a fixed 20 bytes. Missing ones are written as zeros, which the reader must
  // drop, and numbers past the tenth are cut off.
  pairs.resize(10, 0);
  for (SInt16 p : pairs) b.W16(p);
  b.W32(1).W32(2).W32(3).W32(4);
  return {"Elem", b.Get()};
}

// The characters stand without a length byte; the chunk size gives their number. They belong to
// the next 'Elem', so this chunk has to come before it.
Chunk Text(const std::string& s) { return {"TEXT", std::vector<UInt8>(s.begin(), s.end())}; }

// Pairs for the next 'Elem', table before field. Nothing here says how many are used; that is the
// element's own reference count.
Chunk FieldRefs(std::vector<SInt16> pairs, bool little = false) {
  Bytes b(little);
  for (SInt16 p : pairs) b.W16(p);
  return {"FFTS", b.Get()};
}

// A settings record: `lines` holds each used line's (table, field) pairs.
std::vector<UInt8> SettingsRecord(const std::vector<std::vector<std::pair<SInt16, SInt16>>>& lines,
                                  std::size_t size = kLabelSettingsSize) {
  std::vector<UInt8> b(kLabelSettingsSize, 0);
  platform::WriteBE16(&b[0], UInt16(lines.size()));
  b[2] = 0;  // the page setup stays the program's
  platform::WriteBE16(&b[4], 0xFFFF);
  platform::WriteBE16(&b[134], 4);  // rows
  platform::WriteBE16(&b[136], 2);  // columns
  for (std::size_t i = 0; i < lines.size(); ++i) {
    UInt8* line = &b[138 + 42 * i];
    platform::WriteBE16(line, UInt16(lines[i].size()));
    // A stored line keeps fields and tables in two separate lists: ten field numbers from byte 2,
    // ten table numbers from byte 22. Pair k = 1 of (1, 2) puts field 2 at byte 4 and table 1 at
    // byte 24.
    for (std::size_t k = 0; k < lines[i].size(); ++k) {
      platform::WriteBE16(line + 2 + 2 * k, UInt16(lines[i][k].second));
      platform::WriteBE16(line + 22 + 2 * k, UInt16(lines[i][k].first));
    }
  }
  platform::WriteBE16(&b[978], 3);   // font
  platform::WriteBE16(&b[980], 14);  // size
  b[982] = 2;                        // italic
  platform::WriteBE16(&b[984], 5);   // copies
  // Cutting to 978 bytes drops the last four values, font, size, style and copies, which is the
  // difference between the two record sizes.
  b.resize(size);
  return b;
}

// The caller owns the new handle. It is null when memory is short, and an empty vector gives an
// empty handle.
Handle HandleOf(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// A null handle reads as an empty string, so a test that must tell the two apart compares the
// handle itself.
std::string TextOf(Handle h) {
  return h ? std::string(reinterpret_cast<const char*>(*h), std::size_t(GetHandleSize(h))) : "";
}

// Two values per reference, table then field, already in host order. The length comes from
// referenceCount, so the result is sound only if the handle really holds that many pairs.
std::vector<SInt16> ReferencesOf(const LabelElement& e) {
  if (!e.references) return {};
  const SInt16* p = reinterpret_cast<const SInt16*>(*e.references);
  return std::vector<SInt16>(p, p + 2 * e.referenceCount);
}

// What a document holds, to compare documents read from different files.
std::string Summary() {
  // Lists chosen values as text, so two documents can be compared with one string and a mismatch
  // is readable. A field left out here is not compared by the tests that rely on it.
  const LabelDocument* d = CurrentLabelDocument();
  if (!d) return "(none)";
  std::string s =
      std::to_string(d->labelWidth) + "x" + std::to_string(d->labelHeight) + " " +
      std::to_string(d->rows) + "/" + std::to_string(d->columns) + " first " +
      std::to_string(d->firstLabel) + " cf " + std::to_string(d->columnsFirst) + " gaps " +
      std::to_string(d->horizontalGap) + "," + std::to_string(d->verticalGap) + " method " +
      std::string(reinterpret_cast<const char*>(d->labelMethod + 1), d->labelMethod[0]) + " kept " +
      std::to_string(d->keptLong);
  for (SInt16 i = 1; i <= d->elementCount; ++i) {
    const LabelElement& e = *LabelDocumentElement(i);
    // The text is cut at textLength, not at the handle's size; a length beyond the text simply
    // ends at its last character.
    s += " | k" + std::to_string(e.kind) + " " + std::to_string(e.bounds.top) + "," +
         std::to_string(e.bounds.left) + "," + std::to_string(e.bounds.bottom) + "," +
         std::to_string(e.bounds.right) + " pat" + std::to_string(e.framePattern.pat[0]) +
         " font " + std::to_string(e.fontNumber) + "/" + std::to_string(e.textSize) + " '" +
         std::string(TextOf(e.text), 0, std::size_t(e.textLength)) + "' refs";
    for (SInt16 r : ReferencesOf(e)) s += " " + std::to_string(r);
  }
  return s;
}

// Gives each test a fresh document, one open table and an empty folder. Table 1 is "Customers"
// with field 1 Name, 2 City and 3 Credit; the reference numbers in the tests rely on that order.
class LabelDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::SetMoveOnResize(true);
    ResetPrintJob();
    // Sounds and error dialogs are checked through the lines logged for them. The sink holds a
    // pointer to this fixture, so TearDown has to remove it before the fixture is gone.
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_ += std::string(line) + "\n"; });
    folder_ = platform::test::MakeTempFolder("labels");
    auto customers = std::make_unique<TableStructure>();
    customers->AddField("Name", kFieldAlpha);
    customers->AddField("City", kFieldAlpha);
    customers->AddField("Credit", kFieldReal);
    // The tests name the table by number, so it has to be the first one in the list.
    ASSERT_EQ(OpenTableStructures().Append(std::move(customers), "Customers"), 1);
    ASSERT_TRUE(NewLabelDocument());
  }
  void TearDown() override {
    // The hook is program-wide; left in place it would send later tests to the folder removed
    // below.
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    DisposeLabelDocument();
    ResetPrintingSessionForTests();
    OpenTableStructures().Clear();
    platform::SetLogSink(nullptr);
    platform::test::RemoveTempFolder(folder_);
    platform::sim::ResetMemoryHooks();
  }

  // Writes `bytes` into the folder; the caller's name buffer for it (the
  // POSIX path, then the loaded byte, set to 9 to see it written).
  std::vector<unsigned char> FileNamed(const std::string& leaf, const std::vector<UInt8>& bytes) {
    const std::string path = folder_ + "/" + leaf;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the name is handed out.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return NameBuffer(path);
  }
  static std::vector<unsigned char> NameBuffer(const std::string& name) {
    // One byte more than a length-prefixed name: for "a.lbl" the length 5 is at 0, the letters at
    // 1 to 5 and the loaded byte at 6, which is name + 1 + name[0]. The name must be at most 255
    // bytes, or the length byte wraps and the two places no longer agree.
    std::vector<unsigned char> buffer(name.size() + 2);
    buffer[0] = UInt8(name.size());
    std::memcpy(buffer.data() + 1, name.data(), name.size());
    buffer.back() = 9;
    return buffer;
  }
  // The handle stays with this helper and is released right after the load, so what the tests read
  // afterwards must be the document's own copies.
  SInt32 LoadBytes(const std::vector<UInt8>& bytes) {
    Handle h = HandleOf(bytes);
    const SInt32 result = LoadLabelDocumentFromHandle(h);
    DisposeHandle(h);
    return result;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search matches parts of a line: "SysBeep" counts each alert sound, "SysBeep 5" does not
    // count "SysBeep 10".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  std::string log_;
  std::string folder_;
};

// ---- Files and names ----

TEST_F(LabelDocumentsTest, AFilesSizeDecidesItsFormAndOnlyRecordSizesReadAsSettings) {
  // `loaded` is the byte written after the name, and `beeps` the number of alert sounds. The four
  // middle values are checked for the two sizes that load and are zero fillers otherwise.
  struct Case {
    std::size_t size;
    bool result;
    UInt8 loaded;
    SInt16 font, textSize, copies;
    UInt8 style;
    int beeps;
  } cases[] = {
      {978, true, 1, 1, 9, 1, 0, 0},   // the older record: the four missing values
      {986, true, 1, 3, 14, 5, 2, 0},  // the record's own font and copies
      {977, false, 0, 0, 0, 0, 0, 1},  // neither size: an IFF file, which it is not
      {987, false, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    log_.clear();
    // The helper makes at most a whole record, so 987 comes from 986 bytes and the extra zero
    // added below. That keeps the contents valid and leaves the size as the reason to refuse the
    // file.
    std::vector<UInt8> bytes = SettingsRecord({{{1, 1}}}, std::min<std::size_t>(c.size, 986));
    bytes.resize(c.size, 0);
    std::vector<unsigned char> name = FileNamed("a.lbl", bytes);
    EXPECT_EQ(LoadLabelFile(name.data(), 1), c.result);
    EXPECT_EQ(name.back(), c.loaded);
    EXPECT_EQ(Count(log_, "SysBeep 5"), c.beeps);
    if (!c.loaded) continue;
    const LabelElement* e = LabelDocumentElement(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fontNumber, c.font);
    EXPECT_EQ(e->textSize, c.textSize);
    EXPECT_EQ(e->textStyle, c.style);
    EXPECT_EQ(CurrentLabelDocument()->copies, c.copies);
    // The table being printed keeps the whole record, completed.
    Handle kept = GetTableState(1)->labelSettings;
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(GetHandleSize(kept), Size(kLabelSettingsSize));
    // Compares the stored big-endian bytes, not the document. For the 978-byte file this offset
    // lies past the file's end, so the 1 found here was filled in by the load.
    EXPECT_EQ(platform::ReadBE16(*kept + kLsCopies), UInt16(c.copies));
    // The handle is the table's, which nothing in TearDown names. Freeing it and clearing the
    // pointer also makes the next size prove that it stores a handle of its own.
    DisposeHandle(kept);
    GetTableState(1)->labelSettings = nullptr;
  }
}

// The return value tells whether the caller may go on, the loaded byte whether a file was read;
// the two differ for ":::" and for a missing file. The byte starts at 9, so a 0 shows it was
// written even for the empty name.
TEST_F(LabelDocumentsTest, NamesThatLoadNothingLetTheCallerGoOnButAnEmptyNameStopsIt) {
  struct Case {
    std::string name;
    bool result;
  } cases[] = {
      {":::", true},
      {"", false},
      {folder_ + "/missing.lbl", true},  // cannot be opened: nothing loaded
      {folder_, true},                   // a folder is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> name = NameBuffer(c.name);
    EXPECT_EQ(LoadLabelFile(name.data(), 1), c.result);
    EXPECT_EQ(name.back(), 0);
    EXPECT_EQ(CurrentLabelDocument()->elementCount, 0);
  }
}

// The hook's lambda captures nothing, so the path reaches it through this global.
std::string gStructurePath;

TEST_F(LabelDocumentsTest, ABareNameIsLookedForBesideTheStructure) {
  std::ofstream(folder_ + "/Base.Q7S") << "structure";
  gStructurePath = folder_ + "/Base.Q7S";
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{gStructurePath};
    return true;
  };
  (void)FileNamed("Address.lbl", EtiqFile({Desc(65, 1), Bloc(), Elem(kLabelOval, {}, 0, 0)}));
  struct Case {
    const char* name;
    UInt8 loaded;
  } cases[] = {{"Address.lbl", 1}, {":Address.lbl", 1}, {"Other.lbl", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each name: otherwise the element loaded by an earlier case would still
    // be counted for "Other.lbl".
    ASSERT_TRUE(NewLabelDocument());
    std::vector<unsigned char> name = NameBuffer(c.name);
    EXPECT_TRUE(LoadLabelFile(name.data(), 1));
    EXPECT_EQ(name.back(), c.loaded);
    // The file has one element, so the count equals the loaded byte: 1 when found, 0 when not.
    EXPECT_EQ(CurrentLabelDocument()->elementCount, c.loaded);
  }
}

// ---- Settings records ----

TEST_F(LabelDocumentsTest, UsedLinesBecomeFieldBlocksOnTheirOwnLineSteps) {
  LabelSettingsRecord record;
  const std::vector<UInt8> bytes = SettingsRecord({{{1, 1}, {1, 2}}, {}, {{1, 3}}});
  std::memcpy(record.bytes, bytes.data(), bytes.size());
  ConvertLabelSettings(record);
  const LabelDocument* d = CurrentLabelDocument();
  ASSERT_EQ(d->elementCount, 2);
  EXPECT_EQ(d->rows, 4);
  EXPECT_EQ(d->columns, 2);
  EXPECT_EQ(d->copies, 5);
  EXPECT_EQ(d->labelForm, -1);
  EXPECT_EQ(d->keptLongs[1], -1);  // the record's kept word
  const LabelElement& first = *LabelDocumentElement(1);
  const LabelElement& second = *LabelDocumentElement(2);
  EXPECT_EQ(ReferencesOf(first), (std::vector<SInt16>{1, 1, 1, 2}));
  EXPECT_EQ(ReferencesOf(second), (std::vector<SInt16>{1, 3}));
  EXPECT_EQ(TextOf(first.text), "[Customers]Name+[Customers]City");
  EXPECT_EQ(first.kind, kLabelFieldBlock);
  EXPECT_EQ(first.bounds.left, 10);
  // The first line's element stands one step down, the third line's three,
  // each as high as a line of the record's font.
  FontInfo info{};
  platform::FontMetricsFor(3, 14, italic, &info);
  // j is the height of one line of text plus 2. The space left over by three lines is shared among
  // 3 + 1 gaps, and half of line plus gap is the step. With j 20 and a label 100 high: 100 - 60 =
  // 40, a quarter is 10, (20 + 10) / 2 = 15, so the tops are 15 and 45. The integer divisions must
  // stay in this order to give the same rounding.
  const SInt32 j = info.ascent + info.descent + info.leading + 2;
  const SInt32 step = (j + ((d->labelHeight - 3 * j) * 100 / 4) / 100) / 2;
  EXPECT_EQ(first.bounds.top, step);
  EXPECT_EQ(first.bounds.bottom - first.bounds.top, j);
  EXPECT_EQ(second.bounds.top, 3 * step);
  EXPECT_EQ(second.bounds.bottom - second.bounds.top, j);
  EXPECT_EQ(first.fontNumber, 3);
  EXPECT_EQ(first.textSize, 14);
}

// Rows and columns are divisors when the label size is worked out, so 0 and negative counts have
// to become 1 before that.
TEST_F(LabelDocumentsTest, ARecordOfNoRowsOrColumnsDividesThePageByOne) {
  std::vector<UInt8> bytes = SettingsRecord({});
  platform::WriteBE16(&bytes[kLsRows], 0);
  platform::WriteBE16(&bytes[kLsColumns], UInt16(-3));
  LabelSettingsRecord record;
  std::memcpy(record.bytes, bytes.data(), bytes.size());
  ConvertLabelSettings(record);
  EXPECT_EQ(CurrentLabelDocument()->rows, 1);
  EXPECT_EQ(CurrentLabelDocument()->columns, 1);
}

// ---- IFF files ----

TEST_F(LabelDocumentsTest, AnIffFileGivesItsHeaderAndElementsWithTheirChunks) {
  const std::vector<UInt8> file = EtiqFile({
      Desc(65, 2), Bloc(), Text("Hello there"), Elem(kLabelText, Rect{5, 6, 25, 86}, 5, 0),
      FieldRefs({1, 1, 1, -3, 1, 2}),
      Elem(kLabelFieldBlock, Rect{30, 6, 50, 86}, 0, 2),  // two of the three pairs
  });
  // A successful load answers the size of the whole file, not the number of bytes used.
  EXPECT_EQ(LoadBytes(file), SInt32(file.size()));
  const LabelDocument* d = CurrentLabelDocument();
  EXPECT_EQ(d->labelWidth, 100);
  EXPECT_EQ(d->labelHeight, 50);
  EXPECT_EQ(d->firstLabel, 2);
  EXPECT_EQ(d->rows, 4);
  EXPECT_EQ(d->columns, 3);
  EXPECT_EQ(d->columnsFirst, 1);
  EXPECT_EQ(d->horizontalGap, 6);
  EXPECT_EQ(d->copies, 2);
  EXPECT_EQ(d->keptLong, 7);  // the file holds it plus 3
  EXPECT_EQ(d->labelFrame.top, 5);
  // The editor's state is not the file's.
  EXPECT_EQ(d->viewArea.bottom, 0);
  EXPECT_EQ(d->reservedRects[1].right, 0);
  EXPECT_EQ(d->stateWords[1], -1);
  EXPECT_EQ(d->scales[0], 1.0);
  EXPECT_EQ(LabelDocumentElement(0)->kind, kLabelTemplateLoadedKind);
  EXPECT_EQ(Summary(),
            "100x50 4/3 first 2 cf 1 gaps 6,8 method LabelMethod kept 7"
            " | k1 5,6,25,86 pat17 font 3/12 'Hello' refs"
            " | k7 30,6,50,86 pat17 font 3/12 '' refs 1 1 1 -3");
  const LabelElement& block = *LabelDocumentElement(2);
  EXPECT_EQ(ReferencesOf(block), (std::vector<SInt16>{1, 1, 1, -3}));
  EXPECT_EQ(block.text, nullptr);  // the text came before the first element
  EXPECT_EQ(LabelDocumentElement(1)->textLength, 5);
  EXPECT_EQ(TextOf(LabelDocumentElement(1)->text), "Hello");
}

// The stored rectangle has left 10 and top 20. Version 65 keeps it, 67 moves it by 70 across and
// 18 down to (80, 38), and 6 moves it by 45 across only. The width stays 60 - 10 = 50, so both
// sides must move together.
TEST_F(LabelDocumentsTest, EachVersionPlacesItsElementsAndVersionSixKeepsOnlyUsedPairs) {
  struct Case {
    SInt16 version;
    SInt16 left, top;
  } cases[] = {{65, 10, 20}, {67, 80, 38}, {6, 55, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const Chunk element =
        c.version == 6 ? Elem6(kLabelFieldBlock, Rect{20, 10, 40, 60}, "cap", {5, 2, 0, 0, 5, 3})
                       : Elem(kLabelRectangle, Rect{20, 10, 40, 60}, 0, 0);
    ASSERT_EQ(LoadBytes(EtiqFile({Desc(c.version, 1), Bloc(), element})),
              SInt32(EtiqFile({Desc(c.version, 1), Bloc(), element}).size()));
    ASSERT_EQ(CurrentLabelDocument()->elementCount, 1);
    const LabelElement& e = *LabelDocumentElement(1);
    EXPECT_EQ(e.bounds.left, c.left);
    EXPECT_EQ(e.bounds.top, c.top);
    EXPECT_EQ(e.bounds.right - e.bounds.left, 50);
    if (c.version == 6) {
      // The empty second pair and the two that pad the list are dropped, and the used ones close
      // up in their order.
      EXPECT_EQ(ReferencesOf(e), (std::vector<SInt16>{5, 2, 5, 3}));
      EXPECT_EQ(TextOf(e.text), "cap");
    }
  }
}

// The print record serves as a probe: it stands before or after the element that completes the
// announced count, and whether the document then has print settings shows how far the reading
// went.
TEST_F(LabelDocumentsTest, ReadingEndsAtTheAnnouncedCountOrABadDescription) {
  const Chunk prnt{"PRNT", std::vector<UInt8>(120, 0)};
  struct Case {
    const char* what;
    std::vector<Chunk> chunks;
    SInt16 elements;
    bool settings;
  } cases[] = {
      {"print record before the last element",
       {Desc(65, 2), Bloc(), Elem(2, {}, 0, 0), prnt, Elem(2, {}, 0, 0)},
       2,
       true},
      {"print record after it is not read",
       {Desc(65, 2), Bloc(), Elem(2, {}, 0, 0), Elem(2, {}, 0, 0), prnt, Elem(2, {}, 0, 0)},
       2,
       false},
      {"no elements: done after the header",
       {Desc(65, 0), Bloc(), Elem(2, {}, 0, 0), prnt},
       0,
       false},
      {"500 announced: nothing read", {Desc(65, 500), Bloc(), Elem(2, {}, 0, 0)}, 0, false},
      {"version 5: nothing read", {Desc(5, 1), Bloc(), Elem(2, {}, 0, 0)}, 0, false},
      {"more announced than held: those held", {Desc(65, 9), Bloc(), Elem(2, {}, 0, 0)}, 1, false},
      {"an element before the description is passed",
       {Elem(2, {}, 0, 0), Desc(65, 1), Bloc(), Elem(3, {}, 0, 0)},
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The new document would otherwise start with a copy of the current settings, and a 'PRNT'
    // chunk that was read could not be told from one that was not.
    ResetPrintingSessionForTests();  // no current settings to copy
    ASSERT_TRUE(NewLabelDocument());
    ASSERT_EQ(CurrentLabelDocument()->printSettings, nullptr);
    const std::vector<UInt8> file = EtiqFile(c.chunks);
    const SInt32 result = LoadBytes(file);
    // Both answers mean that the file was read. The all-zero print record may need replacing,
    // which changes the answer but not the element count.
    EXPECT_TRUE(result == SInt32(file.size()) || result == kLabelSettingsInvalid) << result;
    EXPECT_EQ(CurrentLabelDocument()->elementCount, c.elements);
    EXPECT_EQ(CurrentLabelDocument()->printSettings != nullptr, c.settings);
  }
}

// The same chunks are written in both orders and must give the same summary. The two find checks
// first make sure the text and the references are in it, since two equally empty documents would
// compare equal too.
TEST_F(LabelDocumentsTest, TheOtherByteOrderSwapsWordsButNotTextsPatternsOrStrings) {
  auto chunks = [](bool little) {
    return std::vector<Chunk>{Desc(67, 2, little),
                              Bloc(little),
                              Text("Swapped?"),
                              Elem(kLabelText, Rect{1, 2, 30, 200}, 8, 0, little),
                              FieldRefs({1, 2, 1, -1}, little),
                              Elem(kLabelFieldBlock, Rect{40, 2, 60, 200}, 0, 2, little)};
  };
  const std::vector<UInt8> ours = EtiqFile(chunks(false));
  const std::vector<UInt8> theirs = EtiqFile(chunks(true), true);
  ASSERT_EQ(std::string(theirs.begin(), theirs.begin() + 4), "MROF");
  ASSERT_EQ(LoadBytes(ours), SInt32(ours.size()));
  const std::string expected = Summary();
  EXPECT_NE(expected.find("'Swapped?'"), std::string::npos) << expected;
  EXPECT_NE(expected.find("refs 1 2 1 -1"), std::string::npos) << expected;
  // Starts again from an empty document, so the second summary cannot be what the first load left
  // behind.
  ASSERT_TRUE(NewLabelDocument());
  ASSERT_EQ(LoadBytes(theirs), SInt32(theirs.size()));
  EXPECT_EQ(Summary(), expected);
}

TEST_F(LabelDocumentsTest, AFileThatIsNoLabelFileFailsWithTheAlertSound) {
  const std::vector<UInt8> file = EtiqFile({Desc(65, 1), Bloc(), Elem(2, {}, 0, 0)});
  // Six bytes hold the 'FORM' id and half of its size, so the file ends inside the first header.
  // The other file is complete and differs in its first id only.
  std::vector<UInt8> cut(file.begin(), file.begin() + 6);
  std::vector<UInt8> other = file;
  std::memcpy(other.data(), "JUNK", 4);
  for (const std::vector<UInt8>& bytes : {cut, other}) {
    log_.clear();
    std::vector<unsigned char> name = FileNamed("bad.lbl", bytes);
    EXPECT_FALSE(LoadLabelFile(name.data(), 1));
    EXPECT_EQ(name.back(), 0);
    EXPECT_EQ(Count(log_, "SysBeep 5"), 1) << log_;
  }
  // The same file whole loads.
  std::vector<unsigned char> name = FileNamed("good.lbl", file);
  EXPECT_TRUE(LoadLabelFile(name.data(), 1));
  EXPECT_EQ(name.back(), 1);
  EXPECT_EQ(CurrentLabelDocument()->elementCount, 1);
  // The raw file is held by the document only during the load and has to be gone afterwards.
  EXPECT_EQ(CurrentLabelDocument()->fileData, nullptr);
}

TEST_F(LabelDocumentsTest, PrintSettingsThatMustBeReplacedLeaveTheCurrentOnes) {
  // The program's settings print 3 copies; the files bring 4, or 0.
  PrintRecord current = NewPrintRecord();
  ASSERT_EQ(ValidatePrintRecordNow(current), noErr);
  PMSetCopies(GetPrintRecordSettings(current), 3, false);
  // Makes these the program's current settings, the ones a refused file must leave in place.
  PrintingSession().defaultRecord = current;
  Handle flat = FlattenPrintSettings(current);
  ASSERT_NE(flat, nullptr);
  std::vector<UInt8> four(*flat, *flat + GetHandleSize(flat));
  DisposeHandle(flat);
  // The next line overwrites the copies at offset 6 of the flattened form; this check makes sure
  // it really is the form with that layout.
  ASSERT_EQ(std::string(four.begin(), four.begin() + 4), "Q7PS");
  platform::WriteBE32(&four[6], 4);
  std::vector<UInt8> none = four;
  platform::WriteBE32(&none[6], 0);
  auto copiesOf = [](PrintRecord record) {
    UInt32 copies = 0;
    EnsurePrintObjects(record);
    PMGetCopies(GetPrintRecordSettings(record), &copies);
    return copies;
  };
  struct Case {
    const char* what;
    std::vector<UInt8> settings;
    bool valid;
    UInt32 copies;
  } cases[] = {{"no copies: replaced", none, false, 3}, {"four copies: taken", four, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<UInt8> file =
        EtiqFile({Desc(65, 1), Bloc(), {"PRPS", c.settings}, Elem(2, {}, 0, 0)});
    const SInt32 result = LoadBytes(file);
    EXPECT_EQ(result, c.valid ? SInt32(file.size()) : kLabelSettingsInvalid);
    ASSERT_NE(JobPrintRecord(), nullptr);
    EXPECT_EQ(copiesOf(JobPrintRecord()), c.copies);
    if (!c.valid) {
      // Compares the record itself: equal copies alone would also fit a new record with the same
      // values.
      EXPECT_EQ(JobPrintRecord(), current);
    }
  }
}

TEST_F(LabelDocumentsTest, ASettingsFilesPageSetupBecomesTheCurrentSettingsOnlyWhenFlagged) {
  PrintRecord current = NewPrintRecord();
  ASSERT_EQ(ValidatePrintRecordNow(current), noErr);
  PrintingSession().defaultRecord = current;
  // Flag 0 must come first, since flag 1 replaces the session's settings and the 1 copy of the
  // validated record would be gone.
  for (UInt8 flag : {0, 1}) {
    SCOPED_TRACE(int(flag));
    std::vector<UInt8> bytes = SettingsRecord({{{1, 1}}});
    // SettingsRecord writes 0 here. The print record is the same in both rounds, so the flag alone
    // decides whether the session gets its 7 copies.
    bytes[kLsPageSetupFlag] = flag;
    platform::WriteBE16(&bytes[kLsPrintRecord], 3);       // a classic record's version
    platform::WriteBE16(&bytes[kLsPrintRecord + 66], 7);  // its copies
    std::vector<unsigned char> name = FileNamed("page.lbl", bytes);
    ASSERT_TRUE(LoadLabelFile(name.data(), 1));
    UInt32 copies = 0;
    EnsurePrintObjects(JobPrintRecord());
    PMGetCopies(GetPrintRecordSettings(JobPrintRecord()), &copies);
    EXPECT_EQ(copies, flag ? 7u : 1u);
    // The document's own settings always come from the record.
    UInt32 documentCopies = 0;
    EnsurePrintObjects(CurrentLabelDocument()->printSettings);
    PMGetCopies(GetPrintRecordSettings(CurrentLabelDocument()->printSettings), &documentCopies);
    EXPECT_EQ(documentCopies, 7u);
    DisposeHandle(GetTableState(1)->labelSettings);
    GetTableState(1)->labelSettings = nullptr;
  }
}

// A foreign FORM is passed over without failing: the load answers the file's size and the document
// stays without elements. In the LIST the foreign FORM comes first, so the reader must step over
// it to reach the label FORM.
TEST_F(LabelDocumentsTest, OnlyLabelFormsAreReadAndListsAreOpened) {
  const std::vector<UInt8> etiq = EtiqFile({Desc(65, 1), Bloc(), Elem(kLabelOval, {}, 0, 0)});
  std::vector<UInt8> other = etiq;
  // Offset 8 is the form's type, after the 'FORM' id and its size.
  std::memcpy(&other[8], "ILBM", 4);
  // A LIST of a foreign FORM and the label FORM.
  Bytes list;
  // The size is 4 for the list's type plus both FORMs. EtiqFile leaves them even in length, so no
  // pad byte goes between them: 4 + 682 + 682 = 1368.
  list.Raw({'L', 'I', 'S', 'T'})
      .W32(SInt64(4 + other.size() + etiq.size()))
      .Raw({'E', 'T', 'I', 'Q'});
  list.Raw(other).Raw(etiq);
  struct Case {
    const char* what;
    std::vector<UInt8> file;
    SInt16 elements;
  } cases[] = {{"another form type is passed over", other, 0},
               {"a list's label form is read", list.Get(), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(NewLabelDocument());
    EXPECT_EQ(LoadBytes(c.file), SInt32(c.file.size()));
    EXPECT_EQ(CurrentLabelDocument()->elementCount, c.elements);
  }
  // Lists inside lists, deeper than any label file, are refused before
  // they run the stack out.
  auto nested = [&](int depth) {
    Bytes b;
    for (int k = 0; k < depth; ++k)
      b.Raw({'L', 'I', 'S', 'T'})
          .W32(SInt64(4 + 12 * (depth - 1 - k) + etiq.size()))
          .Raw({'E', 'T', 'I', 'Q'});
    // The lambda's deduced return type is a value, so the bytes are copied out before the local
    // buffer goes away.
    return b.Raw(etiq).Get();
  };
  ASSERT_TRUE(NewLabelDocument());
  EXPECT_EQ(LoadBytes(nested(4)), SInt32(nested(4).size()));
  EXPECT_EQ(CurrentLabelDocument()->elementCount, 1);
  ASSERT_TRUE(NewLabelDocument());
  EXPECT_EQ(LoadBytes(nested(20000)), -1);
  EXPECT_EQ(CurrentLabelDocument()->elementCount, 0);
}

TEST_F(LabelDocumentsTest, AReadErrorStopsTheLoadAndOnlyAnIffFilesIsReported) {
  const std::vector<UInt8> iff = EtiqFile({Desc(65, 1), Bloc(), Elem(kLabelOval, {}, 0, 0)});
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    bool reported;
  } cases[] = {{"an IFF file", iff, true},
               {"a settings record", SettingsRecord({{{1, 1}}}), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(NewLabelDocument());
    std::vector<unsigned char> name = FileNamed("broken.lbl", c.bytes);
    log_.clear();
    shell::ErrorReports().errorDialogsOn = true;
    // Set after the file was written and the log cleared, so the failure falls on the load's own
    // file access. It is switched off again before the checks.
    platform::sim::FailFileIOAfter(1);
    EXPECT_FALSE(LoadLabelFile(name.data(), 1));
    platform::sim::FailFileIOAfter(0);
    shell::ErrorReports().errorDialogsOn = false;
    EXPECT_EQ(name.back(), 0);
    // A failed read must leave the document as NewLabelDocument made it, with no elements and no
    // raw file still held.
    EXPECT_EQ(CurrentLabelDocument()->elementCount, 0);
    EXPECT_EQ(CurrentLabelDocument()->fileData, nullptr);
    // The runtime error dialog, answered by the log: its four lines.
    EXPECT_EQ(log_.find(" | ") != std::string::npos, c.reported) << log_;
    EXPECT_EQ(Count(log_, "SysBeep"), 0);
  }
}

// ---- Field blocks and memory ----

TEST_F(LabelDocumentsTest, CaptionsNameTablesAndFieldsAndAForeignReferenceGivesQuestionMarks) {
  Handle caption = NewHandle(0);
  // Extend 0 makes a new element and answers its index; the calls in the loop pass that index and
  // append to it, so their point is not used.
  const SInt16 block = AddLabelFieldElement(caption, 0, Point{7, 9}, 1, 1, kFieldAlpha);
  ASSERT_EQ(block, 1);
  EXPECT_EQ(TextOf(caption), "[Customers]Name");
  const LabelElement& e = *LabelDocumentElement(1);
  EXPECT_EQ(e.bounds.top, 7);
  EXPECT_EQ(e.bounds.left, 9);
  EXPECT_EQ(e.textStyle, bold);
  // Measured while the caption is one piece, to compare with the height after a return has been
  // added.
  const SInt16 oneLine = SInt16(e.bounds.bottom - e.bounds.top);
  struct Case {
    SInt16 table, field;
    const char* caption;
  } cases[] = {
      {1, -3, "[Customers]Name\r[Customers]Credit"},            // a new line before it
      {9, 1, "[Customers]Name\r[Customers]Credit+[?]?"},        // no such table
      {1, 40, "[Customers]Name\r[Customers]Credit+[?]?+[?]?"},  // no such field
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddLabelFieldElement(caption, block, Point{}, c.table, c.field, 0), block);
    EXPECT_EQ(TextOf(caption), c.caption);
  }
  // The element is looked up again instead of going through `e`: the blocks of handles can move
  // when memory is allocated.
  EXPECT_EQ(LabelDocumentElement(1)->referenceCount, 4);
  // A block of one line stays one line high; its width follows the caption.
  EXPECT_EQ(LabelDocumentElement(1)->bounds.bottom - LabelDocumentElement(1)->bounds.top, oneLine);
  EXPECT_EQ(AddLabelFieldElement(caption, 5, Point{}, 1, 1, 0), 0);  // no element 5
  DisposeHandle(caption);
}

TEST_F(LabelDocumentsTest, RunningOutOfMemoryLeavesNoDocumentOrNoNewElement) {
  DisposeLabelDocument();
  // Cleared so that the memFullErr checked below must come from this attempt.
  LastFileError() = noErr;
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(NewLabelDocument());
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_EQ(CurrentLabelDocument(), nullptr);
  platform::sim::FailAllocationAfter(2);  // the element list
  EXPECT_FALSE(NewLabelDocument());
  EXPECT_EQ(CurrentLabelDocument(), nullptr);
  platform::sim::FailAllocationAfter(0);
  ASSERT_TRUE(NewLabelDocument());

  log_.clear();
  // Here the first allocation fails, in the second try the next one. In both cases the count must
  // go back to 0, so no half-made element stays in the list.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(AddLabelFieldElement(nullptr, 0, Point{}, 1, 1, 0), 0);
  EXPECT_EQ(CurrentLabelDocument()->elementCount, 0);
  EXPECT_EQ(Count(log_, "SysBeep 10"), 1);
  platform::sim::FailAllocationAfter(2);  // the new element's reference list
  EXPECT_EQ(AddLabelFieldElement(nullptr, 0, Point{}, 1, 1, 0), 0);
  EXPECT_EQ(CurrentLabelDocument()->elementCount, 0);
  platform::sim::FailAllocationAfter(0);
  // With memory back the index is 1, so the failed attempts used up no number and left the
  // document usable.
  EXPECT_EQ(AddLabelFieldElement(nullptr, 0, Point{}, 1, 1, 0), 1);
}

// Adding blocks one by one reaches 500 elements, although a file whose 'Desc' announces 500 is not
// read at all. The refused call answers 0 with the alert sound.
TEST_F(LabelDocumentsTest, TheFiveHundredAndFirstFieldBlockIsRefused) {
  for (SInt16 i = 1; i <= 500; ++i)
    ASSERT_EQ(AddLabelFieldElement(nullptr, 0, Point{}, 1, 1, 0), i);
  log_.clear();
  EXPECT_EQ(AddLabelFieldElement(nullptr, 0, Point{}, 1, 1, 0), 0);
  EXPECT_EQ(Count(log_, "SysBeep 10"), 1);
}

// ---- Damaged files ----

// Whatever the bytes, the document holds no more than it may and every
// element's counts match what it holds.
void ExpectSoundDocument(const std::string& what) {
  const LabelDocument* d = CurrentLabelDocument();
  ASSERT_NE(d, nullptr) << what;
  ASSERT_LE(d->elementCount, 500) << what;
  ASSERT_EQ(GetHandleSize(d->elements), Size(d->elementCount + 1) * Size(sizeof(LabelElement)))
      << what;
  for (SInt16 i = 1; i <= d->elementCount; ++i) {
    const LabelElement& e = *LabelDocumentElement(i);
    ASSERT_GE(e.textLength, 0) << what;
    ASSERT_EQ(e.text ? GetHandleSize(e.text) : 0, Size(e.textLength)) << what;
    // A reference is a pair of 16-bit numbers, 4 bytes. A count larger than its handle would make
    // later readers run past the end.
    ASSERT_EQ(e.references ? GetHandleSize(e.references) : 0, Size(e.referenceCount) * 4) << what;
    SInt32 length = 0;
    // Walks the element's references through the table and field lookups, so numbers made up by
    // the damage are tried there too.
    Handle caption = BuildFieldReferenceText(i, 0, 0, &length);
    ASSERT_NE(caption, nullptr);
    DisposeHandle(caption);
  }
}

TEST_F(LabelDocumentsTest, DamagedIffFilesLoadSoundlyOrFail) {
  for (bool little : {false, true}) {
    const std::vector<UInt8> sound =
        EtiqFile({Desc(65, 3, little),
                  Bloc(little),
                  Text("Text"),
                  Elem(kLabelText, Rect{1, 1, 20, 90}, 4, 0, little),
                  FieldRefs({1, 1, 1, 2}, little),
                  Elem(kLabelFieldBlock, Rect{20, 1, 40, 90}, 0, 2, little),
                  {"PICT", std::vector<UInt8>(14, 1)},
                  Elem(kLabelPicture, Rect{40, 1, 60, 90}, 0, 0, little)},
                 little);
    // The FORM size, the Desc count and the chunk sizes.
    const platform::damage::InputDamager damager(
        sound, {{4, 4}, {12, 4}, {18, 2}, {24, 4}, {524, 4}}, 20261221, little);
    // The document is not renewed between inputs, so each load also has to clear away what the one
    // before it left.
    for (UInt32 n = 0; n < 200; ++n) {
      std::string what;
      const std::vector<UInt8> damaged = damager.Make(n, &what);
      const SInt32 result = LoadBytes(damaged);
      EXPECT_TRUE(result == SInt32(damaged.size()) || result == -1 ||
                  result == kLabelSettingsInvalid)
          << what;
      ExpectSoundDocument(what);
    }
  }
}

TEST_F(LabelDocumentsTest, DamagedLabelFilesOfBothRecordSizesLoadSoundlyOrStop) {
  for (std::size_t size : {kLabelSettingsSize, kOlderLabelSettingsSize}) {
    const std::vector<UInt8> sound = SettingsRecord({{{1, 1}, {1, 2}}, {{1, 3}}}, size);
    // The places damaged on purpose are the number of used lines, the rows, the columns and the
    // first line's field count, the values that drive loops and divisions.
    const platform::damage::InputDamager damager(sound, {{0, 2}, {134, 2}, {136, 2}, {138, 2}},
                                                 UInt32(20261223 + size));
    for (UInt32 n = 0; n < 60; ++n) {
      std::string what;
      std::vector<unsigned char> name = FileNamed("damaged.lbl", damager.Make(n, &what));
      const bool result = LoadLabelFile(name.data(), 1);
      // A cut record is no record: read as an IFF file, it fails.
      EXPECT_EQ(result, name.back() == 1) << what;
      ExpectSoundDocument(what);
      // A refused file leaves the table without settings, so there may be nothing to check. What
      // is there has the full size, even from the older, shorter record.
      if (Handle kept = GetTableState(1)->labelSettings) {
        EXPECT_EQ(GetHandleSize(kept), Size(kLabelSettingsSize)) << what;
        DisposeHandle(kept);
        GetTableState(1)->labelSettings = nullptr;
      }
    }
  }
}

TEST_F(LabelDocumentsTest, DamagedSettingsRecordsConvertSoundly) {
  // The last line refers to table 7, which does not exist, so even inputs with that line intact
  // contain a foreign reference. Offset 180 below is the second line's field count, 138 + 42.
  const std::vector<UInt8> sound = SettingsRecord({{{1, 1}, {1, 2}}, {{1, 3}}, {{7, 99}}});
  const platform::damage::InputDamager damager(
      sound, {{0, 2}, {134, 2}, {136, 2}, {138, 2}, {180, 2}}, 20261222);
  for (UInt32 n = 0; n < 200; ++n) {
    std::string what;
    std::vector<UInt8> damaged = damager.Make(n, &what);
    // The copy below takes exactly one record, so the input is brought to that length whatever the
    // damage did to it.
    damaged.resize(kLabelSettingsSize, 0);
    LabelSettingsRecord record;
    std::memcpy(record.bytes, damaged.data(), kLabelSettingsSize);
    ConvertLabelSettings(record);
    ExpectSoundDocument(what);
    // A line makes at most one field block, so a damaged line count must not give more elements
    // than the record's 20 lines.
    EXPECT_LE(CurrentLabelDocument()->elementCount, kLabelSettingsMaxLines) << what;
  }
}

}  // namespace
}  // namespace labeltest
}  // namespace reports
