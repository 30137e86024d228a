// What the tests of the text formats share: settings over a document held
// in memory, columns that note what a reader gives them, columns that give
// fixed texts to a writer, and the bytes a writer wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/VPtrStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Item.h"
#include "importexport/IE_Settings.h"
#include "platform/Memory.h"

namespace textformats::test {

inline std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// An import column that notes each value it is given, by element; a value
// given as a handle is noted with the prefix "H:".
class NotingColumn : public IE_Field {
 public:
  std::map<SInt32, std::string> given;

  SInt16 StoreText(ConstStr255Param text, SInt32 i, bool) override {
    given[i] = Text(text);
    return 0;
  }
  bool StoreHandle(Handle text, SInt32 length, SInt32 i, bool) override {
    given[i] = "H:" + std::string(*text, size_t(length));
    DisposeHandle(text);
    return true;
  }
};

// An export column of a kind and width whose element i has the text
// values[i]; a text column gives its values as handles, as a text field's
// column does. Its display name is its variable's name.
class GivingColumn : public IE_Field {
 public:
  GivingColumn(const std::string& title, UInt8 valueKind, SInt16 valueWidth,
               std::vector<std::string> texts)
      : values_(std::move(texts)) {
    Str255 variable;
    variable[0] = UInt8(title.size());
    std::memcpy(variable + 1, title.data(), title.size());
    item = new IE_Item(variable);
    kind = valueKind;
    width = valueWidth;
  }
  ~GivingColumn() override {
    for (Handle h : handles_) DisposeHandle(h);
  }

  void GetValueText(StringPtr out, SInt32 i, Handle* outHandle, SInt32* outLength, bool,
                    bool) const override {
    out[0] = 0;
    *outHandle = nullptr;
    *outLength = 0;
    if (i < 0 || size_t(i) >= values_.size()) return;
    const std::string& v = values_[size_t(i)];
    if (kind == 2) {
      Handle h = NewHandle(Size(v.size()));
      std::memcpy(*h, v.data(), v.size());
      handles_.push_back(h);
      *outHandle = h;
      *outLength = SInt32(v.size());
      return;
    }
    out[0] = UInt8(std::min<size_t>(v.size(), 255));
    std::memcpy(out + 1, v.data(), out[0]);
  }

 private:
  std::vector<std::string> values_;
  mutable std::vector<Handle> handles_;
};

// A writing stream into a string.
class StringStream : public VStream {
 public:
  std::string bytes;
  SInt32 DoOpenReading() override { return kStreamNotSupportedErr; }
  SInt32 DoOpenWriting() override {
    fError = 0;
    return 0;
  }
  SInt32 DoCloseReading() override { return 0; }
  SInt32 DoCloseWriting(bool) override { return 0; }
  SInt32 DoPutData(const void* data, SInt32 count) override {
    bytes.replace(size_t(position_), size_t(count), static_cast<const char*>(data), size_t(count));
    position_ += count;
    return 0;
  }
  SInt32 DoGetData(void*, SInt32* count) override {
    *count = 0;
    return kStreamNotSupportedErr;
  }
  SInt32 GetSize() override { return SInt32(bytes.size()); }
  SInt32 GetPos() override { return position_; }
  SInt32 DoSetSize(SInt32 size) override {
    bytes.resize(size_t(size));
    return 0;
  }
  SInt32 SetPos(SInt32 position) override {
    position_ = position;
    return 0;
  }

 private:
  SInt32 position_ = 0;
};

// Settings over one document; the engine is the settings' format object.
class TextDocumentTest : public AppResourcesTest {
 protected:
  void TearDown() override {
    if (settings_ != nullptr) settings_->inputStream = nullptr;  // the fixture's
    delete settings_;
    settings_ = nullptr;
    output_ = nullptr;
    stream_.reset();
    AppResourcesTest::TearDown();
  }

  // A new engine of the format over the bytes (the settings are new too
  // unless keep is set).
  template <class Format>
  Format& Open(const std::string& bytes, bool keep = false) {
    if (!keep) {
      if (settings_ != nullptr) settings_->inputStream = nullptr;
      delete settings_;
      settings_ = new IE_Settings(true);
    } else {
      settings_->ClearImportColumns();
      delete settings_->formatObject;
      settings_->formatObject = nullptr;
    }
    document_ = bytes;
    stream_ = std::make_unique<VPtrStream>(document_.data(), SInt32(document_.size()));
    EXPECT_EQ(stream_->DoOpenReading(), 0);
    settings_->inputStream = stream_.get();
    auto* engine = new Format(settings_, SInt32(document_.size()));
    settings_->formatObject = engine;
    engine->MeasureDelimiters();
    return *engine;
  }

  // Noting columns in place of the import columns.
  std::vector<NotingColumn*> NoteColumns(int n) {
    settings_->ClearImportColumns();
    std::vector<NotingColumn*> columns;
    IE_Field** link = &settings_->importColumns;
    for (int i = 0; i < n; ++i) {
      auto* column = new NotingColumn;
      columns.push_back(column);
      *link = column;
      link = &column->next;
    }
    return columns;
  }

  // Reads every record from the data start as one chunk: each record as
  // its columns' values ("-" for a column given nothing). Checks on the way
  // that a total that is not exact stays above the records read.
  std::vector<std::vector<std::string>> ReadAll(IE& engine,
                                                const std::vector<NotingColumn*>& columns,
                                                SInt16* lastResult = nullptr) {
    stream_->SetPos(engine.dataStart);
    engine.count = 0;
    engine.chunkStart = 0;
    SInt16 result = 0;
    for (int guard = 0; guard < kIEColumnArraySize && result == 0; ++guard) {
      result = engine.ReadRecord();
      if (result == 0) {
        EXPECT_GT(-SInt64(engine.total), engine.count)
            << "an open total stays above the records read";
      }
    }
    if (lastResult != nullptr) *lastResult = result;
    std::vector<std::vector<std::string>> rows(size_t(engine.count));
    for (SInt32 r = 0; r < engine.count; ++r)
      for (NotingColumn* column : columns) {
        auto it = column->given.find(r);
        rows[size_t(r)].push_back(it == column->given.end() ? "-" : it->second);
      }
    return rows;
  }

  // An output stream for the engine's writing (the engine deletes it).
  void WriteTo(IE& engine) {
    output_ = new StringStream;
    ASSERT_EQ(output_->DoOpenWriting(), 0);
    engine.outputStream = output_;
    engine.inputStream = nullptr;
    settings_->inputStream = nullptr;
  }
  std::string Written() const { return output_->bytes; }
  void AddExportColumn(GivingColumn* column) { settings_->AddExportColumn(column); }

  struct ColumnShape {
    std::string name;
    UInt8 kind;
    SInt16 width;
    bool operator==(const ColumnShape&) const = default;
  };
  std::vector<ColumnShape> ImportShapes() const {
    std::vector<ColumnShape> out;
    for (IE_Field* c = settings_->importColumns; c != nullptr; c = c->next)
      out.push_back({Text(c->name), c->kind, c->width});
    return out;
  }

  IE_Settings* settings_ = nullptr;
  std::string document_;
  std::unique_ptr<VPtrStream> stream_;
  StringStream* output_ = nullptr;
};

inline void PrintTo(const std::vector<std::string>& v, std::ostream* os) {
  *os << "{";
  for (const auto& s : v) *os << "\"" << s << "\" ";
  *os << "}";
}

}  // namespace textformats::test
