// The list report's computation and what cross tables share with it: the
// restorer of the user's selection, the master table, the sort, the break
// statistics and the cell values. The order of the output calls is the one
// reports/quickreport/QROutput.h gives; the tests hold every output to it.
#include "reports/quickreport/ui/QRComputation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/index/sort/SortSelection.h"
#include "framework/core/AFieldDescArray.h"
#include "framework/core/VHour.h"
#include "framework/core/VReal.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VSystem.h"
#include "language/core/CommandParams.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/QRCrossTable.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/Progress.h"
#include "shell/TaskUser.h"

namespace quickreport {

namespace {

// The alert of conflicting relation paths: 'STR#' 14920, item 4.
constexpr SInt16 kReportAlertList = 14920;
constexpr SInt16 kConflictingPathsItem = 4;

// A sort list entry is a one-based column number whose sign is the direction: -3 names Column(2),
// and SortRecords passes false for it because the entry is not above 0.
SInt16 Magnitude(SInt16 entry) { return SInt16(entry < 0 ? -entry : entry); }

}  // namespace

ConstStringPtr QRTempSelectionName() {
  // A Pascal string: the first byte, 0x0E, counts the 14 characters after it, so a longer or
  // shorter name needs another byte.
  static const unsigned char kName[] = "\x0E_%__QR_SEL__%_";
  return kName;
}

// ---- What every computation restores.

// Set up at the start of Compute and undone by its destructor on every
// way out: a return, a language error thrown by a formula, and the forced
// unwind of a process ended by force.
class QRComputationScope {
 public:
  explicit QRComputationScope(CQR_Document* document) : document_(document) {
    if (shell::taskuser* process = shell::CurrentProcessRecord()) {
      // The process's table flags are saved and zeroed, so the run starts with none set; the
      // destructor copies them back.
      std::copy(std::begin(process->printedTables), std::end(process->printedTables),
                std::begin(savedRelationTables_));
      std::fill(std::begin(process->printedTables), std::end(process->printedTables), UInt8(0));
    }
  }
  QRComputationScope(const QRComputationScope&) = delete;
  QRComputationScope& operator=(const QRComputationScope&) = delete;
  ~QRComputationScope() {
    EndProgress();
    crossData.reset();
    // Only the scope that set the flag clears it. A Compute entered while another one runs returns
    // early, and its scope must not drop the flag or the column values the outer run still uses.
    if (ownsComputing_) {
      document_->computing = 0;
      for (SInt32 i = 0; i < document_->Count(); ++i) {
        CQR_Column* column = document_->Column(i);
        column->currentValue.reset();
        column->previousValue.reset();
      }
    }
    if (shell::taskuser* process = shell::CurrentProcessRecord())
      std::copy(std::begin(savedRelationTables_), std::end(savedRelationTables_),
                std::begin(process->printedTables));
    if (keptSelection_) {
      // The selection goes back with its order and current record; a table
      // that cannot take it keeps the engine's error, not the report's.
      UseNamedSelection(QRTempSelectionName());
      IgnoreError(ClearNamedSelection(QRTempSelectionName()),
                  "a named selection that is gone needs no clearing");
    }
  }

  void MarkComputing() {
    document_->computing = 1;
    ownsComputing_ = true;
  }
  // Copies the report table's selection aside; false when it could not.
  bool KeepSelection(SInt16 table) {
    // Remembered only on success, so the destructor never goes back to a selection that was not
    // stored.
    keptSelection_ = CopyNamedSelection(QRTempSelectionName(), table) == noErr;
    return keptSelection_;
  }
  void BeginProgress() {
    if (progressOpen_) return;
    static const unsigned char kNoMessage[] = "";
    shell::BeginProgress(kNoMessage, 15, 192, 255);
    progressOpen_ = true;
  }
  void EndProgress() {
    if (!progressOpen_) return;
    // Cleared before the call: Compute ends the progress itself and the destructor asks again,
    // which then does nothing.
    progressOpen_ = false;
    shell::EndProgress();
  }

  // Held by the scope so that a formula's error or a forced unwind frees it too. Compute makes it
  // for list reports as well, where SortRecords leaves it alone.
  std::unique_ptr<CQR_CrossData> crossData;

 private:
  CQR_Document* document_;
  // Must match the size of the process record's printedTables, since both copies run over the
  // whole of their source array.
  UInt8 savedRelationTables_[32] = {};
  bool ownsComputing_ = false;
  bool keptSelection_ = false;
  bool progressOpen_ = false;
};

// Polled between records and sub-lines. The output is asked only when neither the interrupt flag
// nor the process wants to stop. A true answer also leaves runEndedEarly set, which later makes
// Compute abandon the document, so this is not a plain query.
bool QRComputationStopped(CQR_Document& document) {
  bool stopped = shell::InterruptFlag != 0;
  if (const shell::taskuser* process = shell::CurrentProcessRecord())
    if (process->abortRequested != 0) stopped = true;
  if (!stopped) stopped = document.output->IsCancelled();
  if (stopped) document.runEndedEarly = 1;
  return stopped;
}

// How far ahead of the walk the records' cache handles, then their data,
// are readied.
constexpr SInt32 kQRPrefetchHandles = 16;
// Half the other distance: at position 1 the handle of index 16 and the data of index 8 are
// readied, and index 16 gets its data eight steps later, at position 9.
constexpr SInt32 kQRPrefetchData = 8;

// The position counts from 1, while the table state and the selection's indexes count from 0,
// hence the repeated position - 1.
void QRGotoSelectedRecord(SInt16 table, SInt32 position, bool loadRelated) {
  if (TableState* state = GetTableState(table)) state->position = position - 1;
  // A sorted selection visits the cache in no order: the records some
  // steps ahead are readied while this one is read, their bookkeeping
  // first, their data later.
  const SInt32 count = SelectionCount(table);
  // Near the end there is nothing left to ready: with 20 records the handles are asked for at
  // positions 1 to 4 only, the data at positions 1 to 12.
  if (position - 1 + kQRPrefetchHandles < count)
    PrefetchRecordForRead(GetSelectedRecordNumber(position - 1 + kQRPrefetchHandles, table), table,
                          false);
  if (position - 1 + kQRPrefetchData < count)
    PrefetchRecordForRead(GetSelectedRecordNumber(position - 1 + kQRPrefetchData, table), table,
                          true);
  const SInt32 record = GetSelectedRecordNumber(position - 1, table);
  IgnoreError(GotoRecord(record, table, loadRelated, loadRelated),
              "a record that no longer loads gives empty values to its line");
}

namespace {

// The value a data reference adds to the statistics (step 6.3 of a record).
double AccumulatedValue(const VValue* value) {
  // NaN stands for no value, so that a null or a text stays distinct from a real 0 in the
  // statistics.
  if (value == nullptr || value->IsNull()) return std::numeric_limits<double>::quiet_NaN();
  if (value->IsNumeric()) return value->GetReal();
  if (value->GetValueKind() == kValueKindHour) return value->GetLong();
  return std::numeric_limits<double>::quiet_NaN();
}

bool ValuesDiffer(const VValue* a, const VValue* b) {
  // Two absent values count as equal, and an absent one differs from any present one.
  if (a != nullptr && b != nullptr) return a->CompareTo(*b, true) != 0;
  return (a == nullptr) != (b == nullptr);
}

// The value as its column shows it: formatted with the column's format of
// that line (plain text without one).
void FormatValue(const CQR_Column& column, const VValue& value, SInt16 code, VString& out) {
  VStr<255> format;
  column.GetFormat(format, code, true);
  out.Clear();
  if (format.GetLength() == 0)
    value.GetString(out);
  else
    value.GetFormattedString(out, &format);
}

UInt8 ColumnValueType(const CQR_Column& column) {
  // A column without a source has the undefined type, for which AggregateValue makes a plain real.
  return column.dataRef != nullptr ? column.dataRef->GetValueType() : kQRValueUndefined;
}

// Seconds of a time result, truncated toward zero and kept in range.
SInt32 TruncatedSeconds(double value) {
  // NaN and values out of range are caught before the cast, whose result C++ leaves undefined for
  // them. So -2.7 gives -2 and 3000000000 gives 2147483647.
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t > 2147483647.0) return 2147483647;
  if (t < -2147483648.0) return -2147483647 - 1;
  return SInt32(t);
}

VValue* AggregateValue(double value, UInt8 valueType) {
  if (valueType == kQRValueTime) return new VHour(TruncatedSeconds(value));
  return new VReal(value);
}

}  // namespace

// The values come in a fixed order, sum, average, minimum, maximum, count, deviation, with those
// not asked for or not available left out, so an index does not identify an aggregate unless a
// single bit is passed. The result is never null but may be empty, and the caller owns it.
CGenValueArray* MakeAggregateValues(const QRAccumulator& a, UInt8 bits, UInt8 valueType) {
  auto values = std::make_unique<CGenValueArray>();
  // With no value counted there is no average or extreme to show, and the average would divide by
  // zero.
  if (a.count > 0) {
    if (bits & kQRAggregateSum)
      values->Append(std::unique_ptr<VValue>(AggregateValue(a.sum, valueType)));
    if (bits & kQRAggregateAverage)
      values->Append(std::unique_ptr<VValue>(AggregateValue(a.sum / a.count, valueType)));
    if (bits & kQRAggregateMinimum)
      values->Append(std::unique_ptr<VValue>(AggregateValue(a.minimum, valueType)));
    if (bits & kQRAggregateMaximum)
      values->Append(std::unique_ptr<VValue>(AggregateValue(a.maximum, valueType)));
  }
  // The count is given even when it is 0, and as text, so that a time column does not turn it into
  // a time.
  if (bits & kQRAggregateCount) {
    auto count = std::make_unique<VText>();
    count->AppendLong(a.count, 0);
    values->Append(std::move(count));
  }
  // The sample deviation divides by n - 1 and so needs two values. For 2, 4 and 6 the sum is 12
  // and the sum of squares 56: the variance is (56 - 3 * 16) / 2 = 4 and the deviation 2.
  if ((bits & kQRAggregateDeviation) && a.count > 1) {
    const double n = a.count;
    const double mean = a.sum / n;
    const double variance = (a.sumOfSquares - n * mean * mean) / (n - 1);
    // Rounding may leave a tiny negative variance for equal values.
    values->Append(
        std::unique_ptr<VValue>(AggregateValue(std::sqrt(std::max(variance, 0.0)), valueType)));
  }
  return values.release();
}

// A line without break text gives its aggregates as separate values; one with text gives a single
// text with the "#" codes replaced. Null means the column has no line at this level. The caller
// owns the result.
CGenValueArray* MakeBreakCellValues(const CQR_Document& document, const CQR_Column& column,
                                    SInt16 level, const VString& breakValue) {
  const CQR_BreakLine* line = column.breakLines.At(level);
  if (line == nullptr) return nullptr;
  const UInt8 valueType = ColumnValueType(column);
  if (line->breakText.GetLength() == 0)
    return MakeAggregateValues(line->accumulator, line->aggregates, valueType);

  const VString& in = line->breakText;
  const SInt32 length = in.GetLength();
  auto text = std::make_unique<VText>();
  // Characters are numbered from 1, and each branch below has to move i on, or the loop would not
  // end.
  SInt32 i = 1;
  while (i <= length) {
    const UniChar c = in.GetUniChar(i);
    if (c != '#') {
      text->AppendUniChar(c);
      ++i;
      continue;
    }
    const bool doubled = i + 1 <= length && in.GetUniChar(i + 1) == '#';
    // A "#" alone, or among the last two characters: the break value.
    if (!doubled || i + 2 > length) {
      // A text that ends in "##" has no room for a code: with the break value Paris, "Total ##"
      // becomes "Total Paris#", while "Total #" becomes "Total Paris".
      if (doubled) {
        text->AppendString(breakValue);
        text->AppendUniChar('#');
        i += 2;
        continue;
      }
      text->AppendString(breakValue);
      ++i;
      continue;
    }
    const UniChar code = in.GetUniChar(i + 2);
    UInt8 bit = 0;
    switch (code) {
      case 'S':
      case 's': bit = kQRAggregateSum; break;
      case 'A':
      case 'a': bit = kQRAggregateAverage; break;
      case 'N':
      case 'n': bit = kQRAggregateMinimum; break;
      case 'X':
      case 'x': bit = kQRAggregateMaximum; break;
      case 'C':
      case 'c': bit = kQRAggregateCount; break;
      case 'D':
      case 'd': bit = kQRAggregateDeviation; break;
      default: break;
    }
    if (bit != 0) {
      // With one bit set, the first value is the aggregate asked for. There is none for, say, the
      // average of an empty group or the deviation of a single value; the code then vanishes from
      // the text.
      std::unique_ptr<CGenValueArray> one(MakeAggregateValues(line->accumulator, bit, valueType));
      if (const VValue* value = one->At(0)) {
        VStr<255> shown;
        if (bit == kQRAggregateCount)
          value->GetString(shown);
        else
          FormatValue(column, *value, level, shown);
        text->AppendString(shown);
      }
      i += 3;
      continue;
    }
    if (code >= '1' && code <= '9') {
      // "##" and a column number: that column's previous value.
      SInt32 end = i + 2;
      SInt64 k = 0;
      while (end <= length && in.GetUniChar(end) >= '0' && in.GetUniChar(end) <= '9') {
        // k stops growing once it has six digits, at most 999999, so a long run of digits cannot
        // overflow it; the remaining digits are still consumed.
        if (k < 100000) k = k * 10 + (in.GetUniChar(end) - '0');
        ++end;
      }
      // Columns count from 1 here. In a report of three columns "##12" names none and is copied as
      // it stands, whereas "##2" is replaced, by nothing if that column has no previous value.
      if (k >= 1 && k <= document.Count()) {
        const CQR_Column* other = document.Column(SInt32(k - 1));
        // The previous value is the one of the group that ended: EvaluateColumns has already put
        // the next record's value in currentValue when break lines are made.
        if (other->previousValue != nullptr) {
          VStr<255> shown;
          FormatValue(*other, *other->previousValue, kQRLineDetail, shown);
          text->AppendString(shown);
        }
        i = end;
        continue;
      }
      for (SInt32 j = i; j < end; ++j) text->AppendUniChar(in.GetUniChar(j));
      i = end;
      continue;
    }
    // "##" and anything else stays.
    text->AppendUniChar('#');
    text->AppendUniChar('#');
    // Only the two signs are consumed, and the next character is read afresh: "###S" gives "##",
    // then the break value for the third sign, then "S".
    i += 2;
  }
  auto values = std::make_unique<CGenValueArray>();
  values->Append(std::move(text));
  return values.release();
}

// ---- The document's side.

bool CQR_Document::CanCompute() {
  // selectionCount must be up to date here; Compute sets it just before it asks.
  if (output == nullptr || owner == nullptr || selectionCount == 0) return false;
  if (!owner->IsCommandEnabled(output->GetKind())) return false;
  if (reportKind == kQRCrossTable) {
    // A cross table needs exactly its fixed number of columns, each with a source; hidden lines
    // and columns are not looked at for it.
    if (Count() != kQRCrossLevels) return false;
    for (SInt32 i = 0; i < Count(); ++i)
      if (Column(i)->dataRef == nullptr) return false;
    return true;
  }
  if (Count() == 0) return false;
  // The first column's flags stand for the whole line, here as in StartPage and OutputListReport.
  // A report needs one visible line and one visible column.
  const CQR_Column* first = Column(0);
  bool lineShown = !first->IsLineHidden(kQRLineTitle) || !first->IsLineHidden(kQRLineDetail) ||
                   !first->IsLineHidden(kQRLineGrandTotal);
  for (SInt16 code = 1; !lineShown && code <= first->GetBreakLineCount(); ++code)
    lineShown = !first->IsLineHidden(code);
  if (!lineShown) return false;
  for (SInt32 i = 0; i < Count(); ++i)
    if (Column(i)->hidden == 0) return true;
  return false;
}

// Returns the table whose records the report walks: the report's own, or the one at the end of the
// longest relation path to a column's table. It returns -1 when a column has no source or two
// paths disagree, which Compute treats as no records. It also changes selections, those of the
// tables along the path, so Compute must have put the user's selection aside first.
SInt16 CQR_Document::FindMasterTable() {
  std::vector<SInt16> tables;
  for (SInt32 i = 0; i < Count(); ++i) {
    const CQR_Data_Ref* ref = Column(i)->dataRef.get();
    if (ref == nullptr) return -1;
    const SInt16 t = ref->GetTableNumber();
    // Table 0 and the report's own table need no path, and each other table is tried once.
    if (t != 0 && t != tableNumber && std::find(tables.begin(), tables.end(), t) == tables.end())
      tables.push_back(t);
  }
  if (tables.empty()) return tableNumber;
  // The paths go from the report's table out to each column's table, so
  // that every second entry is the many side a related selection is built
  // for.
  AFieldDescArray best;
  SInt16 bestTable = 0;
  // The last table found is tried first and gives the path the others are compared with. A table
  // that no relation reaches is passed over.
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    AFieldDescArray path;
    if (!GetRelationPath(tableNumber, *it, &path, true) || path.GetCount() < 2) continue;
    if (bestTable == 0) {
      for (SInt32 k = 0; k < path.GetCount(); ++k) {
        SInt16 field = 0;
        const SInt16 table = path.GetAt(k, &field);
        best.Add(table, field);
      }
      bestTable = *it;
      continue;
    }
    // Two paths agree when one begins with the whole of the other. A-B and A-B-C-D do, and the
    // longer one is kept; A-B and A-C differ at the second entry, and the report has no single
    // table to walk.
    const SInt32 shorter = std::min(best.GetCount(), path.GetCount());
    for (SInt32 k = 0; k < shorter; ++k) {
      SInt16 fieldA = 0, fieldB = 0;
      if (best.GetAt(k, &fieldA) != path.GetAt(k, &fieldB) || fieldA != fieldB) {
        Str255 text = {0};
        GetIndString(text, kReportAlertList, kConflictingPathsItem);
        if (text[0] != 0)
          platform::Log(platform::LogLevel::kWarning,
                        platform::LogTextFromStructure(
                            std::string_view(reinterpret_cast<const char*>(text + 1), text[0])));
        else
          platform::Log(platform::LogLevel::kWarning,
                        "quick report: the columns' tables reach the report's table by "
                        "different relations");
        return -1;
      }
    }
    if (path.GetCount() > best.GetCount()) {
      best.RemoveAll();
      for (SInt32 k = 0; k < path.GetCount(); ++k) {
        SInt16 field = 0;
        const SInt16 table = path.GetAt(k, &field);
        best.Add(table, field);
      }
      bestTable = *it;
    }
  }
  if (bestTable == 0) return tableNumber;
  // Walks the path outward from the report's table: for four entries the selections are built at
  // indexes 1 and 3.
  for (SInt32 k = 1; k < best.GetCount(); k += 2) {
    SInt16 field = 0;
    const SInt16 table = best.GetAt(k, &field);
    IgnoreError(RelateManySelection(table, field),
                "a step without relation leaves its table's selection as it was");
  }
  return bestTable;
}

// The criteria are added in the order of the sort list, so its first entry is the outermost group.
// This is the order OutputBreakLines relies on when it turns a sort entry into a break level.
void CQR_Document::SortRecords(SInt16 table, CQR_CrossData* crossData) {
  ClearSortCriteria(table);
  bool any = false;
  auto add = [&](SInt16 entry) {
    CQR_Column* column = Column(Magnitude(entry) - 1);
    if (column != nullptr && column->dataRef != nullptr)
      any |= column->dataRef->AppendSortCriterion(table, entry > 0);
  };
  const SInt32 n = GetSortCount();
  // In a cross table only the second column's entry sorts the records. The first column's is
  // handed on with its sign, so -1 reaches the cross data as columnOrder -1.
  if (reportKind == kQRCrossTable && n >= 2) {
    for (SInt32 i = 0; i < n; ++i) {
      const SInt16 entry = sortList[size_t(i)];
      if (Magnitude(entry) == 2) add(entry);
      if (Magnitude(entry) == 1 && crossData != nullptr) crossData->columnOrder = entry;
    }
  } else {
    for (SInt32 i = 0; i < n; ++i)
      if (sortList[size_t(i)] != 0) add(sortList[size_t(i)]);
  }
  if (any)
    IgnoreError(SortSelection(table),
                "an unsorted selection still gives every record to the report");
}

// Moves each column on by one record and decides which sort columns changed. It has to run before
// OutputBreakLines, which reads both the changed flags and the previous values.
void CQR_Document::EvaluateColumns(bool firstRecord) {
  for (SInt32 i = 0; i < Count(); ++i) {
    CQR_Column* column = Column(i);
    if (column->dataRef == nullptr) continue;
    // The old value is moved away before the new one is stored, as the reset would otherwise
    // destroy it.
    column->previousValue = std::move(column->currentValue);
    column->currentValue.reset(column->dataRef->Evaluate());
    column->changed = ValuesDiffer(column->currentValue.get(), column->previousValue.get());
  }
  // A change in an outer group restarts the inner ones. Sorted by City and Name, going from Paris,
  // Ann to Rome, Ann marks Name as changed though its value is the same. On the first record no
  // sort column counts as changed, so no break fires before any group exists.
  bool outerChanged = false;
  for (SInt16 entry : sortList) {
    if (entry == 0) continue;
    CQR_Column* column = Column(Magnitude(entry) - 1);
    if (column == nullptr) continue;
    if (firstRecord)
      column->changed = 0;
    else if (outerChanged)
      column->changed = 1;
    else if (column->changed)
      outerChanged = true;
  }
}

// Looks from the last column to the first and stops at the first line that decides: a hidden one
// says no, one with aggregates or text says yes. Lines that are empty at this level decide
// nothing.
bool CQR_Document::IsBreakLevelPrintable(SInt16 level) {
  for (SInt32 i = Count() - 1; i >= 0; --i) {
    const CQR_BreakLine* line = Column(i)->breakLines.At(level);
    if (line == nullptr) continue;
    if (line->hidden) return false;
    if (line->aggregates != 0 || line->breakText.GetLength() > 0) return true;
  }
  return false;
}

// Prints or measures the lines of the groups that ended, from the innermost out. Level 0 belongs
// to the last sort entry and level n to the grand total. Sorted by City and Name, a new Name gives
// depth 0, a new City depth 1, and the end of the report depth 2. The result tells whether some
// level had a line to show.
bool CQR_Document::OutputBreakLines(bool atEnd, bool measureOnly) {
  const SInt32 savedRecord = currentRecord;
  // Break lines belong to no record, so the number is 0 while they are made; both ways out put it
  // back.
  currentRecord = 0;
  const SInt16 n = SInt16(GetSortCount());
  SInt16 depth = -1;
  if (atEnd) {
    depth = n;
  } else {
    for (SInt16 i = 0; i < n; ++i) {
      const CQR_Column* column = Column(Magnitude(sortList[size_t(i)]) - 1);
      if (column != nullptr && column->changed) {
        depth = SInt16(n - 1 - i);
        break;
      }
    }
  }
  bool printed = false;
  // The loop covers the levels beyond depth too, because the accumulation at its foot is due for
  // each of them.
  for (SInt16 e = 0; e <= n; ++e) {
    if (e <= depth) {
      if (IsBreakLevelPrintable(e)) {
        VStr<255> breakValue;
        if (e < n) {
          // The reverse of the depth computation: with two sort entries level 0 takes entry 1 and
          // level 1 takes entry 0. The grand total has no break value.
          const CQR_Column* sortColumn = Column(Magnitude(sortList[size_t(n - 1 - e)]) - 1);
          if (sortColumn != nullptr && sortColumn->previousValue != nullptr)
            FormatValue(*sortColumn, *sortColumn->previousValue, e, breakValue);
        }
        if (!measureOnly) output->BeginLine(kQRLineKindBreakFirst + e);
        for (SInt32 i = 0; i < Count(); ++i) {
          CQR_Column* column = Column(i);
          if (column->hidden || (measureOnly && !column->autoWidth)) continue;
          // Nothing here frees the array: it passes to the output with the call that measures or
          // puts the cell.
          CGenValueArray* values = MakeBreakCellValues(*this, *column, e, breakValue);
          if (measureOnly) {
            SInt32 width = 0, height = 0;
            output->MeasureCell(values, column, kQRLineKindBreakFirst + e, false, &width, &height);
            if (width > column->computedWidth) {
              // Widths are held in 16 bits, so a very wide cell stops at 32767 instead of wrapping
              // to a negative width.
              column->computedWidth = SInt16(std::min<SInt32>(width, 32767));
              column->width = column->computedWidth;
            }
          } else {
            output->PutCell(values, column, kQRLineKindBreakFirst + e, false);
          }
        }
        printed = true;
        if (!measureOnly) {
          // Asked after the cells are put, when the line has its height, and before EndLine, so
          // that a line that does not fit is finished on the new page, below its titles.
          if (output->WouldOverflowPage(output->GetLineHeight() + footerHeight)) {
            output->EndPage();
            // Without a new page the run cannot go on; OutputListReport notices it by the page no
            // longer being open.
            if (!StartPage()) {
              currentRecord = savedRecord;
              return printed;
            }
          }
          output->EndLine();
        }
        // The group is over and its statistics start again, while the levels beyond depth keep
        // theirs. The measuring pass does this too, so that it measures the totals that will be
        // printed.
        for (SInt32 i = 0; i < Count(); ++i)
          if (CQR_BreakLine* line = Column(i)->breakLines.At(e)) line->accumulator.Reset();
      } else {
        // A level that prints nothing keeps its place by its spacing; its
        // statistics start again like a printed one's.
        if (!measureOnly && e < n) {
          // The last column with a positive spacing at this level sets it, once for the line.
          for (SInt32 i = Count() - 1; i >= 0; --i) {
            const CQR_BreakLine* line = Column(i)->breakLines.At(e);
            if (line != nullptr && line->spacing > 0) {
              output->AddSpacing(line->spacing);
              break;
            }
          }
        }
        for (SInt32 i = 0; i < Count(); ++i)
          if (CQR_BreakLine* line = Column(i)->breakLines.At(e)) line->accumulator.Reset();
      }
    }
    // Comes after the reset, so what the new record adds counts for the group it opens and not for
    // the one just printed.
    for (SInt32 i = 0; i < Count(); ++i) Column(i)->AccumulateValue(e, false);
  }
  currentRecord = savedRecord;
  return printed;
}

// Begins a page and repeats the column titles on it. False means that no page could be begun, and
// the run is then marked as ended early; hidden titles still give true.
bool CQR_Document::StartPage() {
  if (!output->BeginPage()) {
    runEndedEarly = 1;
    return false;
  }
  if (Count() > 0 && Column(0)->IsLineHidden(kQRLineTitle)) return true;
  output->BeginTitleLine();
  for (SInt32 i = 0; i < Count(); ++i) {
    CQR_Column* column = Column(i);
    if (column->hidden) continue;
    VText title(column->title);
    output->PutColumnTitle(&title, column, kQRTitleKindList, true, true);
  }
  output->EndTitleLine();
  return true;
}

// A record takes as many lines as its longest column: counts of 1, 4 and 2 give 4. A column
// without a source counts as one line.
SInt32 QRSubLineCount(CQR_Document& document) {
  SInt32 count = 0;
  for (SInt32 i = 0; i < document.Count(); ++i) {
    CQR_Data_Ref* ref = document.Column(i)->dataRef.get();
    count = std::max(count, ref != nullptr ? ref->GetSubRecordCount() : 1);
  }
  return count;
}

// Gives the subfield columns their value for this sub-line and leaves the others as
// EvaluateColumns set them. The vector is refilled on each call, so callers can reuse one.
void QREvaluateSubLine(CQR_Document& document, SInt32 subLine, std::vector<UInt8>* gave) {
  gave->assign(size_t(document.Count()), 0);
  for (SInt32 i = 0; i < document.Count(); ++i) {
    CQR_Column* column = document.Column(i);
    if (column->dataRef == nullptr || !column->dataRef->IsSubfield()) continue;
    VValue* value = column->dataRef->EvaluateSubRecord(subLine);
    // A column with fewer sub-records keeps its last value; the zero left in gave tells the
    // statistics not to count it again.
    if (value == nullptr) continue;
    column->previousValue = std::move(column->currentValue);
    column->currentValue.reset(value);
    column->changed =
        column->previousValue != nullptr && ValuesDiffer(value, column->previousValue.get());
    (*gave)[size_t(i)] = 1;
  }
}

namespace {

// The statistics of a sub-line: per-sub-line columns add their value to
// every level; the others count as unchanged after the first sub-line.
void AccumulateSubLine(CQR_Document& document, SInt32 subLine, const std::vector<UInt8>& gave) {
  // One level for each sort entry and one for the grand total.
  const SInt16 levels = SInt16(document.GetSortCount() + 1);
  for (SInt32 i = 0; i < document.Count(); ++i) {
    CQR_Column* column = document.Column(i);
    const bool perSubLine = column->dataRef != nullptr && column->dataRef->IsSubfield();
    if (perSubLine) {
      if (!gave[size_t(i)]) continue;
      const double value = AccumulatedValue(column->currentValue.get());
      for (SInt16 e = 0; e < levels; ++e)
        if (CQR_BreakLine* line = column->breakLines.At(e)) line->accumulator.Add(value);
    } else if (subLine > 1) {
      column->changed = 0;
    }
  }
}

// A detail cell (step 8): the current value's copy unless the column gives
// nothing on this sub-line; whether it repeats the column's last printed
// value, for a caller that reads it (trackRepeats: without it the last
// printed value is neither kept nor compared).
CGenValueArray* DetailCell(CQR_Column& column, SInt32 subLine, std::unique_ptr<VValue>* lastPrinted,
                           bool* repeated, bool trackRepeats) {
  auto values = std::make_unique<CGenValueArray>();
  *repeated = false;
  const bool perSubLine = column.dataRef != nullptr && column.dataRef->IsSubfield();
  // An empty array makes an empty cell: a plain field shows its value on the first sub-line only.
  if (column.currentValue == nullptr || (subLine > 1 && !perSubLine)) return values.release();
  values->Append(std::unique_ptr<VValue>(column.currentValue->Clone()));
  if (trackRepeats && column.repeatValues == 0) {
    // A changed column is printed afresh even if the value is equal, as with the same Name under a
    // new City. The copy is kept because currentValue is replaced at the next record.
    if (*lastPrinted == nullptr || ValuesDiffer(column.currentValue.get(), lastPrinted->get()) ||
        column.changed)
      lastPrinted->reset(column.currentValue->Clone());
    else
      *repeated = true;
  }
  return values.release();
}

}  // namespace

// A dry run of the output pass over the same records, with the same order of evaluation, breaks
// and statistics. Cells are measured instead of put, and each automatic column grows to its widest
// title, detail or break cell.
void CQR_Document::MeasureColumns(SInt16 table, bool loadRelated) {
  for (SInt32 i = 0; i < Count(); ++i) {
    CQR_Column* column = Column(i);
    column->currentValue.reset();
    column->previousValue.reset();
    for (SInt32 e = 0; e < column->breakLines.Count(); ++e)
      column->breakLines.At(e)->accumulator.Reset();
    if (column->autoWidth) {
      VText title(column->title);
      SInt32 width = 0, height = 0;
      output->MeasureColumnTitle(&title, column, kQRTitleKindList, &width, &height);
      // The title gives the width to start from, replacing the -1 that Compute set; cells can only
      // widen it.
      column->width = column->computedWidth = SInt16(std::clamp<SInt32>(width, 0, 32767));
    }
  }
  const SInt32 count = SelectionCount(table);
  std::vector<UInt8> gave;
  for (currentRecord = 1; currentRecord <= count; ++currentRecord) {
    if (QRComputationStopped(*this)) break;
    shell::UpdateProgress(currentRecord, count, 0);
    shell::YieldIfSliceExpired();
    QRGotoSelectedRecord(table, currentRecord, loadRelated);
    // As in the output pass, the first record fires no break: measuring a
    // break of no record would only widen columns for nothing.
    EvaluateColumns(currentRecord == 1);
    OutputBreakLines(false, true);
    const SInt32 subLines = QRSubLineCount(*this);
    for (currentSubLine = 1; currentSubLine <= subLines; ++currentSubLine) {
      if (QRComputationStopped(*this)) break;
      QREvaluateSubLine(*this, currentSubLine, &gave);
      AccumulateSubLine(*this, currentSubLine, gave);
      for (SInt32 i = 0; i < Count(); ++i) {
        CQR_Column* column = Column(i);
        if (column->hidden || !column->autoWidth) continue;
        std::unique_ptr<VValue> never;
        bool repeated = false;
        CGenValueArray* values = DetailCell(*column, currentSubLine, &never, &repeated, false);
        // No printed value is tracked here, so a cell is measured as a repetition when its sort
        // column has not changed since the previous record.
        const bool asRepeated =
            column->isSortColumn && column->repeatValues == 0 && !column->changed;
        SInt32 width = 0, height = 0;
        output->MeasureCell(values, column, kQRLineKindDetail, asRepeated, &width, &height);
        if (width > column->computedWidth)
          column->width = column->computedWidth = SInt16(std::min<SInt32>(width, 32767));
      }
    }
  }
  OutputBreakLines(true, true);
  currentRecord = 0;
}

namespace {

// Lines of the title text: one per return for an automatic width, else
// as many as wrapping each paragraph to the column's width takes.
SInt32 TitleLines(const CQR_Column& column, const QRTextMeasure& measure) {
  const VString& title = column.title;
  SInt32 lines = 0;
  SInt32 start = 1;
  const SInt32 length = title.GetLength();
  // Runs one past the end so that the last paragraph is closed as if a return, character 13,
  // followed it.
  for (SInt32 i = 1; i <= length + 1; ++i) {
    if (i <= length && title.GetUniChar(i) != 13) continue;
    ++lines;
    if (!column.autoWidth && column.width > 0 && i > start) {
      VStr<255> paragraph;
      for (SInt32 k = start; k < i; ++k) paragraph.AppendUniChar(title.GetUniChar(k));
      const SInt32 w = measure.TextWidth(column.titleStyle, paragraph);
      // Adds the lines beyond the first, rounded up: a text 250 wide in a column of 100 takes 249
      // / 100 = 2 more, and one of 200 takes 1 more.
      if (w > column.width) lines += (w - 1) / column.width;
    }
    start = i + 1;
  }
  return std::max<SInt32>(lines, 1);
}

}  // namespace

// Output pass (steps 2 to 9 of a list report): positions and title
// heights, the first page, the records with their break lines and detail
// lines, the final break lines.
static void OutputListReport(CQR_Document& doc, SInt16 table, SInt32 count, bool loadRelated) {
  CQR_Output& output = *doc.output;
  // The measuring pass leaves values and statistics behind; without this reset they would be
  // counted twice in the totals.
  for (SInt32 i = 0; i < doc.Count(); ++i) {
    CQR_Column* column = doc.Column(i);
    column->currentValue.reset();
    column->previousValue.reset();
    for (SInt32 e = 0; e < column->breakLines.Count(); ++e)
      column->breakLines.At(e)->accumulator.Reset();
  }
  SInt32 x = 0;
  for (SInt32 i = 0; i < doc.Count(); ++i) {
    CQR_Column* column = doc.Column(i);
    // Hidden columns go far off to the left and take no room: widths of 50, hidden and 70 give the
    // positions 0, -10000 and 50.
    if (column->hidden) {
      column->left = -10000;
    } else {
      column->left = x;
      x += std::max<SInt32>(column->computedWidth, 0);
    }
    column->isSortColumn = 0;
    for (SInt16 entry : doc.sortList)
      if (entry != 0 && Magnitude(entry) == i + 1) column->isSortColumn = 1;
  }
  // The output's own measure comes first, then the document's; with neither, the title height
  // stays 0.
  const QRTextMeasure* measure = output.GetMeasureContext();
  if (measure == nullptr) measure = doc.measure;
  SInt32 titleHeight = 0;
  for (SInt32 i = 0; measure != nullptr && i < doc.Count(); ++i) {
    const CQR_Column* column = doc.Column(i);
    if (column->hidden) continue;
    // The tallest title sets the height for all columns: two lines of 12 give 12 * 2 + 3 = 27.
    titleHeight = std::max(
        titleHeight, measure->LineHeight(column->titleStyle) * TitleLines(*column, *measure) + 3);
  }
  for (SInt32 i = 0; i < doc.Count(); ++i)
    doc.Column(i)->titleHeight = SInt16(std::min<SInt32>(titleHeight, 32767));

  if (doc.StartPage()) {
    const bool detailHidden = doc.Count() > 0 && doc.Column(0)->IsLineHidden(kQRLineDetail);
    std::vector<std::unique_ptr<VValue>> lastPrinted(size_t(doc.Count()));
    std::vector<UInt8> gave;
    bool recordsEnd = false;
    for (doc.currentRecord = 1; doc.currentRecord <= count && !recordsEnd; ++doc.currentRecord) {
      if (QRComputationStopped(doc)) break;
      shell::YieldIfSliceExpired();
      QRGotoSelectedRecord(table, doc.currentRecord, loadRelated);
      // The order matters: the values move on, then the lines of the groups that ended are
      // printed, and only then the new record's own lines.
      doc.EvaluateColumns(doc.currentRecord == 1);
      doc.OutputBreakLines(false, false);
      if (!output.IsPageOpen()) break;
      const SInt32 subLines = QRSubLineCount(doc);
      for (doc.currentSubLine = 1; doc.currentSubLine <= subLines; ++doc.currentSubLine) {
        if (QRComputationStopped(doc)) {
          recordsEnd = true;
          break;
        }
        QREvaluateSubLine(doc, doc.currentSubLine, &gave);
        // Done before the test for hidden details, so a report that shows only its totals still
        // adds up each record.
        AccumulateSubLine(doc, doc.currentSubLine, gave);
        if (detailHidden) continue;
        output.BeginLine(kQRLineKindDetail);
        const bool firstLine = doc.currentRecord == 1 && doc.currentSubLine == 1;
        for (SInt32 i = 0; i < doc.Count(); ++i) {
          CQR_Column* column = doc.Column(i);
          if (column->hidden) continue;
          bool repeated = false;
          // Only a sort column's cell is ever shown as a repetition: the
          // others need no last printed value.
          CGenValueArray* values = DetailCell(*column, doc.currentSubLine, &lastPrinted[size_t(i)],
                                              &repeated, column->isSortColumn != 0);
          output.PutCell(values, column, kQRCellKindDetail,
                         repeated && column->isSortColumn && !firstLine);
        }
        // From the second record on, a line that does not fit moves to a new page before it is
        // ended; the first record's lines stay on the first page whatever their height.
        if (doc.currentRecord >= 2 &&
            output.WouldOverflowPage(output.GetLineHeight() + doc.footerHeight)) {
          output.EndPage();
          if (!doc.StartPage()) {
            recordsEnd = true;
            break;
          }
        }
        output.EndLine();
      }
    }
    lastPrinted.clear();
    if (output.IsPageOpen()) {
      // Moves the last record's values into previousValue, where the closing break lines look for
      // the value of the group that ends.
      doc.EvaluateColumns(false);
      doc.OutputBreakLines(true, false);
    }
  }
  doc.currentRecord = 0;
  doc.currentSubLine = 0;
}

// Runs the whole report: checks, the user's selection put aside, the table to walk and its order,
// the column widths, then the passes over the records. The scope comes before the first return, so
// each way out restores what was saved up to then.
void CQR_Document::Compute() {
  language::SetOK(1);
  QRComputationScope scope(this);
  selectionCount = SelectionCount(tableNumber);
  // The flag stops a formula of the report from starting the same report again while it runs.
  if (computing || !CanCompute()) {
    language::SetOK(0);
    return;
  }
  scope.MarkComputing();
  // Has to precede FindMasterTable and SortRecords, which change selections and their order;
  // without a copy to go back to, nothing is touched.
  if (!scope.KeepSelection(tableNumber)) return;
  const SInt16 table = FindMasterTable();
  const SInt32 count = table > 0 ? SelectionCount(table) : 0;
  if (count == 0) return;

  scope.crossData = std::make_unique<CQR_CrossData>();
  SortRecords(table, scope.crossData.get());
  bool anyAutomatic = false;
  bool loadRelated = false;
  for (SInt32 i = 0; i < Count(); ++i) {
    CQR_Column* column = Column(i);
    if (column->autoWidth) {
      column->computedWidth = -1;
      column->ComputeTextWidth(measure);
      anyAutomatic = true;
    } else {
      column->computedWidth = column->width;
    }
    column->currentValue.reset();
    column->previousValue.reset();
    column->subValues.clear();
    // One column from another table is enough for each record to be loaded with its related ones;
    // otherwise that work is spared.
    if (column->dataRef != nullptr && column->dataRef->UsesOtherTable(table)) loadRelated = true;
  }
  // The extra pass over the records is made only if the output can measure and some column's width
  // depends on it.
  const bool measureFirst = output->GetMeasureContext() != nullptr && anyAutomatic;

  runEndedEarly = 0;
  if (output->BeginDocument()) {
    // An interrupt left from before the run must not stop it at the first check.
    shell::InterruptFlag = 0;
    if (reportKind == kQRCrossTable) {
      scope.BeginProgress();
      CollectCrossData(*this, table, count, loadRelated, scope.crossData.get());
      scope.EndProgress();
      currentRecord = 0;
      if (!QRComputationStopped(*this)) OutputCrossTable(*this, scope.crossData.get());
    } else {
      scope.BeginProgress();
      if (measureFirst) MeasureColumns(table, loadRelated);
      scope.EndProgress();
      // The HTML output's documents are typed by the table of file types.
      if (VSystem* system = Framework().system) system->RegisterFileType('HTML', 'HTML', 'HTML');
      currentRecord = 0;
      if (!QRComputationStopped(*this)) OutputListReport(*this, table, count, loadRelated);
    }
    if (output->IsPageOpen()) output->EndPage();
    // A report cut short must not replace a complete document.
    if (runEndedEarly) output->AbandonDocument();
  }
  // Called also when BeginDocument failed or the document was abandoned, so an output has to
  // accept it in those states.
  output->EndDocument();
  // The widths found for this output give way to those of the column texts, so that one run's data
  // does not decide the layout afterwards.
  for (SInt32 i = 0; i < Count(); ++i) {
    CQR_Column* column = Column(i);
    if (column->autoWidth) {
      column->computedWidth = -1;
      column->ComputeTextWidth(measure);
    } else {
      column->computedWidth = column->width;
    }
  }
  MarkChanged();
}

}  // namespace quickreport
