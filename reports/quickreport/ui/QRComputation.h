// The quick report's computation: CQR_Document::Compute walks the current
// selection of the report's table (or of the table its columns reach it
// through), sorted by the report's sort list, fires the break levels
// innermost first, keeps per column and level the statistics of
// QRAccumulator and hands title lines, detail lines, break lines and cells
// to the document's one output in the order QROutput.h gives. The user's
// selection is kept under the named selection QRTempSelectionName for the
// whole run and made current again on every way out; so are the process's
// relation-table set and its progress indicator, also when the process is
// ended by force (the unwind runs the restorer). Cross tables share the
// entry and the statistics (QRCrossTable.h).
#pragma once

#include <vector>

#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

// The named selection that keeps the report table's selection while a
// report computes: "_%__QR_SEL__%_".
ConstStringPtr QRTempSelectionName();

// The language value type of time values: aggregates of such a column are
// time values.
constexpr UInt8 kQRValueTime = 11;

// A new array of the values bits name, in the order sum, average, minimum,
// maximum, count, standard deviation: reals, or times truncated toward zero
// seconds for valueType 11. Without records only the count appears; the
// count is a text of the decimal number; the deviation needs two records.
// The caller owns the array (handed to an output, it becomes the output's).
CGenValueArray* MakeAggregateValues(const QRAccumulator& accumulator, UInt8 bits, UInt8 valueType);

// The cell of column's break line level (0-based): the aggregate values when
// the line has no text, else the text with its codes replaced ("#" the
// break value, "##S" "##A" "##N" "##X" "##C" "##D" one statistic, "##k" the
// previous value of column k). Null when the column has no such line.
CGenValueArray* MakeBreakCellValues(const CQR_Document& document, const CQR_Column& column,
                                    SInt16 level, const VString& breakValue);

// ---- Steps the list report and the cross table share.

// The process's abort flag (the interrupt a progress indicator raises, or
// the quit sequence's) or the output's cancel.
// Marks the document's run as ended early when so.
bool QRComputationStopped(CQR_Document& document);
// Makes the record at position (from 1) of the table's selection current,
// with the records its relations reach when asked.
void QRGotoSelectedRecord(SInt16 table, SInt32 position, bool loadRelated);
// The current record's sub-lines: the most values one column's reference
// gives (a subfield one per subrecord, 1 for a column without reference).
SInt32 QRSubLineCount(CQR_Document& document);
// Evaluates sub-line subLine (from 1) of the columns that give one value
// per sub-line; gave[i] tells whether column i got one.
void QREvaluateSubLine(CQR_Document& document, SInt32 subLine, std::vector<UInt8>* gave);

}  // namespace quickreport
