// Damaged copies of a delimited and of a fixed-length document (flipped
// bits, cuts, runs of garbage), each read as an import reads it: the probe,
// the columns, then every record. No copy may crash the readers or make
// them read past the bytes, and what they read is what the rules give for
// those bytes, worked out here independently on the copy:
// - delimited text: records end at CR, values at tab; an empty line is a
//   record of empty values unless nothing follows it; a last record without
//   CR counts; values of 255 bytes and more come whole through a handle;
// - fixed-length text: the probe accepts exactly the documents whose second
//   line and the hundred lines after it have one length without a byte
//   below 32, and every value read fits its column.
// Copies holding a line feed are left out of the comparison (a CR LF pair
// changes the platform), not out of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "importexport/formats/FixedTextIE.h"
#include "importexport/formats/TextDocumentTestSupport.h"
#include "importexport/formats/TextIE.h"
#include "platform/DamagedInputs.h"

namespace {

using textformats::test::TextDocumentTest;
using Rows = std::vector<std::vector<std::string>>;

constexpr UInt32 kCopies = 2000;
constexpr int kDamagedColumns = 4;

struct Piece {
  std::string bytes;
  bool ended;  // by a CR
};

std::vector<Piece> SplitLines(const std::string& bytes) {
  std::vector<Piece> pieces;
  std::string::size_type start = 0;
  for (;;) {
    const auto cr = bytes.find('\r', start);
    if (cr == std::string::npos) {
      pieces.push_back({bytes.substr(start), false});
      return pieces;
    }
    pieces.push_back({bytes.substr(start, cr - start), true});
    start = cr + 1;
  }
}

// The records of a delimited document without line feeds, by the rules.
Rows ExpectedDelimitedRows(const std::string& bytes) {
  const std::vector<Piece> pieces = SplitLines(bytes);
  Rows rows;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!p.ended && p.bytes.empty()) break;
    std::vector<std::string> row(kDamagedColumns, "");
    if (p.bytes.empty()) {
      const bool somethingFollows = i + 2 < pieces.size() || !pieces.back().bytes.empty();
      if (!somethingFollows) break;
      rows.push_back(row);
      continue;
    }
    std::vector<std::string> values;
    std::string::size_type start = 0;
    for (;;) {
      const auto tab = p.bytes.find('\t', start);
      values.push_back(p.bytes.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    for (size_t c = 0; c < row.size() && c < values.size(); ++c)
      row[c] = values[c].size() >= 255 ? "H:" + values[c] : values[c];
    rows.push_back(row);
  }
  return rows;
}

// The probe's answer for a fixed-length document without line feeds; -2
// when the copy has a line too long for this reckoning.
SInt16 ExpectedFixedProbe(const std::string& bytes) {
  const std::vector<Piece> lines = SplitLines(bytes);
  if (lines[0].bytes.size() > 1024) return -2;
  if (lines.size() < 2 || !lines[1].ended || lines[1].bytes.size() > 1024) return kIENotThisFormat;
  const size_t length = lines[1].bytes.size();
  bool control = false;
  for (size_t i = 2; i < 102; ++i) {
    if (i >= lines.size() || !lines[i].ended) return kIEEndOfData;
    if (lines[i].bytes.size() > 255) return -2;
    if (lines[i].bytes.size() != length) return kIENotThisFormat;
    control = control || std::any_of(lines[i].bytes.begin(), lines[i].bytes.end(),
                                     [](char c) { return UInt8(c) < 32; });
  }
  return control ? kIENotThisFormat : 0;
}

class DamagedTextDocumentsTest : public TextDocumentTest {};

TEST_F(DamagedTextDocumentsTest, DamagedDelimitedDocumentsReadByTheRules) {
  std::string sound = "Name\tAmount\tBorn\tNotes\r";
  for (int i = 0; i < 24; ++i)
    sound += "Person " + std::to_string(i) + "\t" + std::to_string(i * 7) + ".5\t03/" +
             std::to_string(1 + i) + "/21\t" + (i % 5 == 0 ? std::string(260, 'n') : "note") + "\r";
  sound += "\rlast\t1";
  platform::damage::InputDamager damager(std::vector<UInt8>(sound.begin(), sound.end()), {}, 83);
  int compared = 0;
  int refused = 0;
  for (UInt32 n = 0; n < kCopies; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    const std::string bytes(copy.begin(), copy.end());
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    TEXT_IE& engine = Open<TEXT_IE>(bytes);
    // A NUL byte among the first 4,096 marks a UTF-16 or binary document,
    // refused before anything is read.
    if (bytes.substr(0, 4096).find('\0') != std::string::npos) {
      ASSERT_EQ(engine.BeginRead(), kIENotThisFormat);
      EXPECT_EQ(settings_->inputStream->GetPos(), 0);
      ++refused;
      continue;
    }
    ASSERT_EQ(engine.BeginRead(), 0);
    settings_->columnTitles = n % 2;
    (void)engine.ReadStructure();
    ASSERT_LE(ImportShapes().size(), 511u);
    settings_->columnTitles = 0;
    engine.dataStart = 0;
    const auto columns = NoteColumns(kDamagedColumns);
    const Rows rows = ReadAll(engine, columns);
    if (bytes.find('\n') != std::string::npos) continue;
    ++compared;
    ASSERT_EQ(rows, ExpectedDelimitedRows(bytes));
    ASSERT_EQ(engine.total, SInt32(rows.size()));
  }
  EXPECT_GT(compared, (int(kCopies) - refused) * 9 / 10);
  EXPECT_LT(refused, int(kCopies) / 2);
}

TEST_F(DamagedTextDocumentsTest, DamagedFixedLengthDocumentsAreProbedAndReadWithinTheirWidths) {
  std::string sound = "Name      Amount    \r";
  for (int i = 0; i < 110; ++i) {
    std::string name = "Person" + std::to_string(i);
    std::string amount = std::to_string(i * 3) + ".25";
    sound += name + std::string(10 - name.size(), ' ') + std::string(10 - amount.size(), ' ') +
             amount + "\r";
  }
  platform::damage::InputDamager damager(std::vector<UInt8>(sound.begin(), sound.end()), {}, 84);
  int accepted = 0, compared = 0;
  for (UInt32 n = 0; n < kCopies; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    const std::string bytes(copy.begin(), copy.end());
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    FxTEXT_IE& engine = Open<FxTEXT_IE>(bytes);
    settings_->fieldDelimiter[0] = 0;
    engine.MeasureDelimiters();
    const SInt16 probe = engine.BeginRead();
    if (bytes.find('\n') == std::string::npos) {
      const SInt16 expected = ExpectedFixedProbe(bytes);
      if (expected != -2) {
        ++compared;
        ASSERT_EQ(probe, expected);
      }
    }
    if (probe != 0) continue;
    ++accepted;
    settings_->columnTitles = 1;
    (void)engine.ReadStructure();
    std::vector<SInt16> widths;
    for (const auto& shape : ImportShapes()) widths.push_back(shape.width);
    ASSERT_LE(widths.size(), 511u);
    auto columns = NoteColumns(int(widths.size()));
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->width = widths[i];
    const Rows rows = ReadAll(engine, columns);
    ASSERT_LE(rows.size(), size_t(std::count(bytes.begin(), bytes.end(), '\r') + 1));
    for (const auto& row : rows)
      for (size_t i = 0; i < row.size(); ++i)
        if (row[i] != "-") {
          ASSERT_LE(row[i].size(), size_t(widths[i]));
        }
  }
  EXPECT_GT(accepted, int(kCopies) / 4);
  EXPECT_GT(compared, int(kCopies) * 9 / 10);
}

}  // namespace
