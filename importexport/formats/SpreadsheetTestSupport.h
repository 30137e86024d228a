// Test support for the DIF and SYLK format classes: settings over a document
// held in memory, columns that record what a reader hands them and give a
// writer fixed export texts, and the written bytes.
//
// The columns stand for the engine's: a reader's tests see exactly the texts
// it hands over (before any conversion to the column's kind), and a writer's
// tests choose the export texts without a table behind them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"

namespace importexport::test {

inline std::string Pascal(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

inline void ToPascal(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size() > 255 ? 255 : text.size());
  std::memcpy(out + 1, text.data(), out[0]);
}

// A column of one kind. Import: every text a reader stores is kept by
// element. Export: element i gives cells[i]; a text column (kind 2) gives it
// through a handle, a missing cell (nullopt) no handle.
class ScriptedColumn : public IE_Field {
 public:
  explicit ScriptedColumn(UInt8 valueKind, std::vector<std::string> exportCells = {})
      : cells(std::move(exportCells)) {
    kind = valueKind;
  }
  ~ScriptedColumn() override {
    for (Handle h : handles_) DisposeHandle(h);
  }

  SInt16 StoreText(ConstStr255Param text, SInt32 i, bool) override {
    stored[i] = Pascal(text);
    return 0;
  }
  // A long text: kept as its characters (the handle is taken and freed).
  bool StoreHandle(Handle text, SInt32 length, SInt32 i, bool) override {
    stored[i] = std::string(*text, size_t(length));
    DisposeHandle(text);
    return true;
  }
  void GetValueText(StringPtr out, SInt32 i, Handle* outHandle, SInt32* outLength, bool,
                    bool) const override {
    out[0] = 0;
    *outHandle = nullptr;
    *outLength = 0;
    if (i < 0 || size_t(i) >= cells.size()) return;
    if (kind == 2) {
      if (cells[i].empty()) return;
      Handle h = nullptr;
      (void)PtrToHand(cells[i].data(), &h, Size(cells[i].size()));
      handles_.push_back(h);
      *outHandle = h;
      *outLength = SInt32(cells[i].size());
      return;
    }
    ToPascal(cells[i], out);
  }

  std::vector<std::string> cells;
  std::map<SInt32, std::string> stored;

 private:
  mutable std::vector<Handle> handles_;
};

// Settings whose document is `bytes` (import) or a handle (export), with an
// engine of class Engine over them.
template <class Engine, UInt8 kFormat>
class SpreadsheetDocument {
 public:
  // Import over the bytes.
  explicit SpreadsheetDocument(std::string bytes, UInt8 platform = 1)
      : size_(bytes.size()), bytes_(new char[bytes.size()]), settings_(true) {
    // Exactly the document's bytes on the heap: a read past them is caught.
    std::memcpy(bytes_.get(), bytes.data(), size_);
    settings_.format = kFormat;
    settings_.platform = platform;
    input_ = std::make_unique<VPtrStream>(bytes_.get(), SInt32(size_));
    (void)input_->DoOpenReading();
    settings_.inputStream = input_.get();
    engine_ = new Engine(&settings_, SInt32(size_));
    settings_.formatObject = engine_;
  }
  // Export to a handle, with the given columns (owned by the settings).
  SpreadsheetDocument(UInt8 platform, std::vector<ScriptedColumn*> columns) : settings_(true) {
    settings_.format = kFormat;
    settings_.platform = platform;
    engine_ = new Engine(&settings_, 0);
    settings_.formatObject = engine_;
    for (ScriptedColumn* c : columns) settings_.AddExportColumn(c);
    output_ = std::make_unique<VHandleStream>(&written_);
    (void)output_->DoOpenWriting();
    engine_->outputStream = output_.get();
  }
  ~SpreadsheetDocument() {
    settings_.inputStream = nullptr;
    if (engine_ != nullptr) engine_->outputStream = nullptr;
    output_.reset();
    if (written_ != nullptr) DisposeHandle(written_);
  }

  Engine& engine() { return *engine_; }
  IE_Settings& settings() { return settings_; }

  // Replaces the import columns by n scripted ones of the given kinds.
  std::vector<ScriptedColumn*> RecordInto(const std::vector<UInt8>& kinds) {
    settings_.ClearImportColumns();
    std::vector<ScriptedColumn*> made;
    IE_Field* last = nullptr;
    for (UInt8 k : kinds) {
      auto* c = new ScriptedColumn(k);
      if (last == nullptr)
        settings_.importColumns = c;
      else
        last->next = c;
      last = c;
      made.push_back(c);
    }
    return made;
  }

  // Kinds of the import columns, in order.
  std::vector<int> ImportKinds() const {
    std::vector<int> kinds;
    for (IE_Field* c = settings_.importColumns; c != nullptr; c = c->next) kinds.push_back(c->kind);
    return kinds;
  }

  // Reads the records as the engine's import does: a chunk of at most 200
  // records at a time (element count - chunkStart of every column), the
  // next chunk only while the reader answered 0 and the total asks for
  // more; the records the engine would create are those below the total.
  // Answers their texts, "" for a column given none. ended() says whether
  // the reading stopped by itself (not after maxChunks chunks), and
  // lastResult() what the reader answered last.
  std::vector<std::vector<std::string>> ReadAll(const std::vector<ScriptedColumn*>& columns,
                                                SInt32 maxChunks = 1000) {
    std::vector<std::vector<std::string>> rows;
    ended_ = false;
    for (SInt32 chunk = 0; chunk < maxChunks && !ended_; ++chunk) {
      for (ScriptedColumn* c : columns) c->stored.clear();
      engine_->chunkStart = engine_->count;
      lastResult_ = 0;
      while (lastResult_ == 0 && engine_->count - engine_->chunkStart < kIEColumnArraySize)
        lastResult_ = engine_->ReadRecord();
      for (SInt32 e = 0; e < engine_->count - engine_->chunkStart; ++e) {
        std::vector<std::string> row;
        for (ScriptedColumn* c : columns) row.push_back(c->stored.count(e) ? c->stored[e] : "");
        rows.push_back(row);
      }
      ended_ = lastResult_ != 0 || engine_->count >= AbsoluteTotal();
    }
    if (rows.size() > size_t(AbsoluteTotal())) rows.resize(size_t(AbsoluteTotal()));
    return rows;
  }
  bool ended() const { return ended_; }
  SInt16 lastResult() const { return lastResult_; }
  SInt32 AbsoluteTotal() const { return engine_->total < 0 ? -engine_->total : engine_->total; }

  // The bytes written so far.
  std::string Written() {
    const SInt32 n = output_->GetPos();
    if (written_ == nullptr || n <= 0) return {};
    return std::string(*written_, size_t(n));
  }

 private:
  size_t size_ = 0;
  std::unique_ptr<char[]> bytes_;
  IE_Settings settings_;
  std::unique_ptr<VPtrStream> input_;
  std::unique_ptr<VHandleStream> output_;
  Handle written_ = nullptr;
  Engine* engine_ = nullptr;
  bool ended_ = false;
  SInt16 lastResult_ = 0;
};

// The streams take their blocks from the framework's memory manager.
class SpreadsheetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitFramework(nullptr, 0), noErr); }
  void TearDown() override { TermFramework(); }
};

// Lines ended by CR, written as a list.
inline std::string CrLines(const std::vector<std::string>& lines, const char* end = "\r") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// Keeps the program's decimal separator and version word as they were.
class SpreadsheetGlobalsGuard {
 public:
  SpreadsheetGlobalsGuard()
      : separator_(shell::AppGlobals().systemDecimalSeparator),
        version_(shell::AppGlobals().versionWord) {}
  ~SpreadsheetGlobalsGuard() {
    shell::AppGlobals().systemDecimalSeparator = separator_;
    shell::AppGlobals().versionWord = version_;
  }

 private:
  char separator_;
  UInt32 version_;
};

}  // namespace importexport::test
