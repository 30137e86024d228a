// A report output for tests: records every call with its arguments, in
// order, and answers as the test sets it up (a false BeginDocument or
// BeginPage, a page overflow at chosen tests, a cancel after so many polls,
// a measure context). Its kind is outside 2500 to 2504, so nothing takes it
// for a real destination. Header only: any test program may use it.
//
// Each call is kept as one line of text, e.g.
//   BeginDocument
//   PutColumnTitle -1 c0 "Name" first last
//   BeginLine 2
//   PutCell 2 c1 "12.5" repeated
//   WouldOverflowPage 14 -> true
// Queries (WouldOverflowPage, IsPageOpen, GetLineHeight, IsCancelled,
// GetMeasureContext and the other getters) are marked so a test can leave
// them out of the sequence it asserts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/core/VValue.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QROutput.h"

namespace quickreport {

constexpr SInt32 kQRRecordingOutputKind = 9901;

struct QRRecordedCall {
  std::string text;
  bool query = false;
};

// The text of a string as Mac Roman bytes.
inline std::string QRRecordedText(const VString& text) {
  std::vector<char> bytes(size_t(text.GetLength()) * 3 + 2, '\0');
  text.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  return std::string(bytes.data());
}

// A value as its default text; "nil" for a missing one.
inline std::string QRRecordedValue(const VValue* value) {
  if (value == nullptr) return "nil";
  VText text;
  value->GetString(text);
  return QRRecordedText(text);
}

class QRRecordingOutput : public CQR_Output {
 public:
  explicit QRRecordingOutput(CQR_Document* document) : CQR_Output(document) {}

  // ---- What the output answers.
  bool beginDocumentAnswer = true;
  std::set<int> failingPages;      // BeginPage calls (from 1) answered false
  std::set<int> overflowingTests;  // WouldOverflowPage calls (from 1) answered true
  int cancelFromPoll = 0;          // IsCancelled true from this poll (from 1) on; 0 never
  const QRTextMeasure* measureContext = nullptr;
  SInt32 lineHeight = 0;
  SInt32 measuredWidth = 0;   // what MeasureCell and MeasureColumnTitle put
  SInt32 measuredHeight = 0;  // (when above 0)

  // ---- What it was called with.
  std::vector<QRRecordedCall> calls;
  int valuesArraysTaken = 0;  // non-null arrays of PutCell and MeasureCell
  int pages = 0;
  int overflowTests = 0;
  int cancelPolls = 0;

  // The calls in order; queries only when asked.
  std::vector<std::string> Sequence(bool withQueries = false) const {
    std::vector<std::string> out;
    for (const QRRecordedCall& call : calls)
      if (withQueries || !call.query) out.push_back(call.text);
    return out;
  }
  // Only the calls whose text starts with prefix (e.g. "PutCell").
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const QRRecordedCall& call : calls)
      if (call.text.compare(0, prefix.size(), prefix) == 0) out.push_back(call.text);
    return out;
  }
  void Clear() { calls.clear(); }

  // ---- CQR_Output.
  bool WouldOverflowPage(SInt32 height) override {
    const bool answer = overflowingTests.count(++overflowTests) != 0;
    Query("WouldOverflowPage " + std::to_string(height) + (answer ? " -> true" : " -> false"));
    return answer;
  }
  bool BeginDocument() override {
    Record(std::string("BeginDocument") + (beginDocumentAnswer ? "" : " -> false"));
    return beginDocumentAnswer;
  }
  void EndDocument() override { Record("EndDocument"); }
  bool BeginPage() override {
    const bool answer = failingPages.count(++pages) == 0;
    Record(std::string("BeginPage") + (answer ? "" : " -> false"));
    if (answer) pageOpen = 1;
    return answer;
  }
  void EndPage() override {
    Record("EndPage");
    pageOpen = 0;
  }
  bool IsPageOpen() override {
    Query(std::string("IsPageOpen -> ") + (pageOpen ? "true" : "false"));
    return pageOpen != 0;
  }
  void BeginTitleLine() override { Record("BeginTitleLine"); }
  void PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                      bool last) override {
    Record("PutColumnTitle " + std::to_string(kind) + " " + ColumnName(column) + " " +
           (title ? "\"" + QRRecordedText(*title) + "\"" : std::string("nil")) +
           (first ? " first" : "") + (last ? " last" : ""));
  }
  void MeasureColumnTitle(VString* title, CQR_Column* column, SInt32 kind, SInt32* width,
                          SInt32* height) override {
    Record("MeasureColumnTitle " + std::to_string(kind) + " " + ColumnName(column) + " " +
           (title ? "\"" + QRRecordedText(*title) + "\"" : std::string("nil")));
    Measured(width, height);
  }
  void EndTitleLine() override { Record("EndTitleLine"); }
  void BeginLine(SInt32 kind) override { Record("BeginLine " + std::to_string(kind)); }
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override {
    Record("PutCell " + std::to_string(kind) + " " + ColumnName(column) + " " + Values(values) +
           (repeated ? " repeated" : ""));
    Take(values);
  }
  void MeasureCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated,
                   SInt32* width, SInt32* height) override {
    Record("MeasureCell " + std::to_string(kind) + " " + ColumnName(column) + " " + Values(values) +
           (repeated ? " repeated" : ""));
    Take(values);
    Measured(width, height);
  }
  SInt32 GetLineHeight() override {
    Query("GetLineHeight -> " + std::to_string(lineHeight));
    return lineHeight;
  }
  void EndLine() override { Record("EndLine"); }
  void AddSpacing(SInt32 height) override { Record("AddSpacing " + std::to_string(height)); }
  SInt32 GetKind() const override { return kQRRecordingOutputKind; }
  const QRTextMeasure* GetMeasureContext() override {
    Query(std::string("GetMeasureContext -> ") + (measureContext ? "measure" : "nil"));
    return measureContext;
  }
  bool IsCancelled() override {
    ++cancelPolls;
    const bool answer = cancelFromPoll > 0 && cancelPolls >= cancelFromPoll;
    Query(std::string("IsCancelled -> ") + (answer ? "true" : "false"));
    return answer;
  }

 private:
  void Record(const std::string& text) { calls.push_back({text, false}); }
  void Query(const std::string& text) { calls.push_back({text, true}); }

  // "c<index>" of the column in its document, "c?" for another, "nil".
  std::string ColumnName(const CQR_Column* column) const {
    if (column == nullptr) return "nil";
    if (document != nullptr)
      for (SInt32 i = 0; i < document->Count(); ++i)
        if (document->Column(i) == column) return "c" + std::to_string(i);
    return "c?";
  }
  // "nil" without an array, else each value in quotes, separated by ",".
  static std::string Values(const CGenValueArray* values) {
    if (values == nullptr) return "nil";
    std::string out;
    for (SInt32 i = 0; i < values->Count(); ++i) {
      if (i > 0) out += ",";
      const VValue* value = values->At(i);
      out += value ? "\"" + QRRecordedValue(value) + "\"" : std::string("nil");
    }
    return out.empty() ? "{}" : out;
  }
  void Take(CGenValueArray* values) {
    if (values != nullptr) ++valuesArraysTaken;
    delete values;
  }
  void Measured(SInt32* width, SInt32* height) const {
    if (width != nullptr && measuredWidth > 0) *width = measuredWidth;
    if (height != nullptr && measuredHeight > 0) *height = measuredHeight;
  }
};

}  // namespace quickreport
