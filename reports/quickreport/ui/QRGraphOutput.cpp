/*
 * Turns the stream of titles and cells a report computation sends into three parallel arrays and
 * opens a graph window on them. BeginDocument picks the label and data columns of a list report,
 * or refuses it, and only then sets running_, without which titles and cells are ignored.
 * PutColumnTitle and PutCell append to the arrays as the lines arrive, so the order of the calls
 * is the order of the chart's data. EndDocument shows the chart unless the run was refused or
 * abandoned, and releases the arrays in every case.
 */
#include "reports/quickreport/ui/QRGraphOutput.h"

#include <memory>

#include "framework/core/VValue.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QRFormatContext.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/GraphWindows.h"

namespace quickreport {

namespace {

// The value types that name categories: alpha, text, date and time.
bool IsGraphLabelType(UInt8 type) { return type == 0 || type == 2 || type == 4 || type == 11; }

// The value's text, formatted with format when it has one, as a
// length-prefixed string of at most limit characters.
void GraphLabelText(const VValue& value, const VString* format, Str255 out, SInt32 limit) {
  VText text;
  {
    // The inner block puts the dialog flags back as soon as the value is formatted.
    const OwnContextForFormatting ownContext;
    // An empty format is passed as null, the same as no format at all.
    value.GetFormattedString(text, format != nullptr && format->GetLength() > 0 ? format : nullptr);
  }
  text.ToPString(out, 256, kCharSetMacRoman);
  // Mac Roman has one byte per character: the cut never splits one.
  if (out[0] > limit) out[0] = UInt8(limit);
}

}  // namespace

CQR_Graph_Output::~CQR_Graph_Output() { DisposeArrays(); }

// Runs from BeginDocument, EndDocument and the destructor, so it is often called on values that
// are already disposed.
void CQR_Graph_Output::DisposeArrays() {
  DisposeValue(&namesArray);
  DisposeValue(&labelsArray);
  DisposeValue(&valuesArray);
}

bool CQR_Graph_Output::IsCross() const {
  return document != nullptr && document->reportKind == kQRCrossTable;
}

// Columns are matched by address; -1 stands for a null column or one that is not in the document.
SInt32 CQR_Graph_Output::IndexOf(const CQR_Column* column) const {
  if (document == nullptr || column == nullptr) return -1;
  for (SInt32 i = 0; i < document->Count(); ++i)
    if (document->Column(i) == column) return i;
  return -1;
}

bool CQR_Graph_Output::IsDataColumn(SInt32 index) const {
  if (index < 0) return false;
  // Only the filled entries are searched: the unused ones hold 0 and would wrongly match the first
  // column.
  for (SInt32 i = 0; i < dataColumnCount; ++i)
    if (dataColumns[i] == index) return true;
  return false;
}

void CQR_Graph_Output::Refuse(SInt16 message) {
  Str255 text = {0};
  GetIndString(text, kQRGraphMessages, message);
  // A Pascal string has no terminating zero, so its length byte sets the precision of %.*s.
  platform::Logf(platform::LogLevel::kWarning, "the report gives no graph: %.*s", int(text[0]),
                 reinterpret_cast<const char*>(text + 1));
  shell::ShowAlert(text);
  language::SetOK(0);
}

bool CQR_Graph_Output::BeginDocument() {
  DisposeArrays();
  running_ = false;
  abandoned = 0;
  currentLabel.Clear();
  if (document == nullptr) return false;
  if (!IsCross()) {
    labelColumn = -1;
    dataColumnCount = 0;
    for (SInt32 i = 0; i < document->Count() && dataColumnCount < kQRGraphMaxDataColumns; ++i) {
      if (document->IsColumnHidden(i)) continue;
      // An aggregate at level 0 makes a column a series; among the others, the first of a label
      // type names the categories.
      if (document->GetBreakFunctions(i, 0) != 0) {
        dataColumns[dataColumnCount++] = i;
      } else if (labelColumn == -1) {
        // A column without a reference counts as undefined.
        const UInt8 type = document->GetColumnDataRef(i) != nullptr
                               ? document->GetColumnValueType(i)
                               : UInt8(kUndefinedType);
        if (IsGraphLabelType(type)) labelColumn = i;
      }
    }
    // The order of the tests decides which message is shown: an unsorted report with a single
    // break level is told about the break level, not the sort.
    SInt16 refusal = 0;
    if (document->breakLevelCount <= 1) {
      refusal = kQRGraphNoBreakLevel;
    } else if (dataColumnCount == 0) {
      refusal = kQRGraphNoDataColumn;
    } else if (document->GetSortCount() == 0) {
      refusal = kQRGraphNoSortEntry;
    } else if (labelColumn == -1) {
      refusal = kQRGraphNoLabelColumn;
    }
    if (refusal != 0) {
      Refuse(refusal);
      return false;
    }
  }
  NewTextArrayValue(&namesArray);
  NewTextArrayValue(&labelsArray);
  NewRealArrayValue(&valuesArray);
  running_ = true;
  return true;
}

void CQR_Graph_Output::PutColumnTitle(VString* title, CQR_Column* column, SInt32, bool, bool) {
  if (!running_ || title == nullptr) return;
  const SInt32 index = IndexOf(column);
  // In a cross table only column 1 carries series names, which leaves out the corner title (column
  // 0) and the totals title (column 2).
  if (IsCross() ? index != 1 : !IsDataColumn(index)) return;
  Str255 text = {0};
  GraphLabelText(*title, nullptr, text, 255);
  AppendArrayElement(&namesArray, text);
}

void CQR_Graph_Output::PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool) {
  // Takes ownership before the first return, so the values are freed even when the cell is
  // ignored.
  const std::unique_ptr<CGenValueArray> owned(values);
  if (!running_) return;
  const SInt32 index = IndexOf(column);
  const VValue* first = values != nullptr ? values->At(0) : nullptr;
  VStr<255> format;
  if (IsCross()) {
    // Skips the totals row, which arrives with another kind.
    if (kind != kQRCellKindCrossBody) return;
    if (index == 0 && first != nullptr) {
      Str255 text = {0};
      column->GetFormat(format, SInt16(kind - 2), true);
      GraphLabelText(*first, &format, text, kQRGraphLabelLength);
      AppendArrayElement(&labelsArray, text);
    } else if (index == 1) {
      // A missing cell still adds 0, keeping one value per row and cross column: rows 1, 2 and
      // (none), 4 give 1, 2, 0, 4.
      AppendRealArrayElement(&valuesArray, first != nullptr ? first->GetReal() : 0.0);
    }
    return;
  }
  if (kind == kQRCellKindDetail) {
    // Each detail line replaces the label, so the group's last one is kept until its break line.
    // Since BeginDocument refuses a list without a label column, an unknown column's -1 never
    // matches here.
    if (index == labelColumn && values != nullptr && values->Count() == 1 && first != nullptr) {
      Str255 text = {0};
      column->GetFormat(format, SInt16(kind - 2), true);
      GraphLabelText(*first, &format, text, kQRGraphLabelLength);
      currentLabel.FromPStringInCharSet(text, kCharSetMacRoman);
    }
  } else if (kind == kQRLineKindBreakFirst) {
    // Details North 1 and North 2 followed by a subtotal of 3 add one label, North, and one value,
    // 3. Outer break levels and the grand total come with other kinds and add nothing.
    if (IsDataColumn(index) && first != nullptr) {
      AppendRealArrayElement(&valuesArray, first->GetReal());
    } else if (index == labelColumn) {
      Str255 text = {0};
      currentLabel.ToPString(text, 256, kCharSetMacRoman);
      AppendArrayElement(&labelsArray, text);
    }
  }
}

void CQR_Graph_Output::EndDocument() {
  // Read before running_ is cleared, which also keeps a second EndDocument from opening another
  // window.
  const bool show = running_ && abandoned == 0;
  running_ = false;
  if (show) {
    const SInt32 chart =
        IsCross() ? shell::OpenGraphWindowKind100(&namesArray, &labelsArray, &valuesArray)
                  : shell::OpenGraphWindowKind1(&labelsArray, &namesArray, &valuesArray);
    if (chart == 0) {
      platform::Log(platform::LogLevel::kWarning,
                    "the report's graph window made no chart (no chart module draws it): "
                    "nothing is shown");
      language::SetOK(0);
    }
  }
  DisposeArrays();
}

}  // namespace quickreport
