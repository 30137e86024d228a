/*
 * Builds the label text of a queried data point and runs the chart's hover method with that
 * point's numbers. The text grows in the query's own Str255: category, series and value are
 * appended in turn, with a separator when something already stands before them. Formatted parts
 * arrive as handles, which the append helper disposes. Percentages rest on the per-category sum
 * that is also offered to callers. The hover path reads the method's name, looks it up, fills a
 * parameter block and makes the call.
 */
#include "chart/engine/core/ChartDataTips.h"

#include <cmath>
#include <cstring>

#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartStrings.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/Memory.h"

namespace cr = chartrec;

namespace {

// Appends the characters to the Str255, cut at 255.
void TipsAppend(StringPtr text, const UInt8* characters, Size length) {
  // Byte 0 is the current length, so with 250 characters present an 8-character text is cut to its
  // first 5.
  const Size room = 255 - Size(text[0]);
  const Size n = length < room ? length : room;
  if (n <= 0) return;
  std::memcpy(text + 1 + text[0], characters, size_t(n));
  text[0] = UInt8(text[0] + n);
}
void TipsAppend(StringPtr text, const char* characters) {
  TipsAppend(text, reinterpret_cast<const UInt8*>(characters), Size(std::strlen(characters)));
}
// The handle's characters (no length byte) appended, then disposed.
void TipsAppendHandle(StringPtr text, Handle* h) {
  // A nil handle, or one whose block is gone, adds no characters.
  if (*h && **h) TipsAppend(text, reinterpret_cast<const UInt8*>(**h), GetHandleSize(*h));
  ChartDisposeHandle(h);
  *h = nullptr;
}

ChartValueTableHandle TipsSeriesValues(ChartRecordHandle chart, SInt16 series) {
  ChartLabelTableHandle table = GetChartSeries(chart);
  // Series numbers count from 1; one outside the table gives nil instead of reading a missing
  // entry.
  if (series < 1 || series > ChartLabelTableCount(table)) return nullptr;
  return GetSeriesEntry(table, series).values;
}

// The display format of the label options' first triple.
ChartDisplayFormat TipsFormat(ChartRecordHandle chart) {
  ChartDisplayFormat format;
  format.dateFormat = ChartGetByte(chart, kLabelFormatTriple.dateIndex);
  format.timeFormat = ChartGetByte(chart, kLabelFormatTriple.timeIndex);
  format.formatText = ChartGetHandleField(chart, kLabelFormatTriple.text);
  return format;
}

// The number a method is given for an area: its place in the module's
// chain of open areas, from 1 (0 for an area outside it). A method keeps
// longints, and an address does not fit in one.
SInt32 TipsAreaNumber(ChartArea* area) {
  if (!area || !gChartGlobals) return 0;
  SInt32 n = 1;
  // Compares record addresses along the chain, so the third open area gives 3. The number is a
  // position and can change when an area before it leaves the chain.
  for (ChartAreaHandle h = gChartGlobals->areaList; h && *h; h = (*h)->next, ++n)
    if (*h == area) return n;
  return 0;
}

}  // namespace

double ChartCategoryTotal(ChartArea* area, ChartRecordHandle chart, SInt16 category,
                          ChartLabelTableHandle series) {
  if (!chart || !*chart || !series) return 0.0;
  const SInt16 scaleKind = ChartGetByte(chart, cr::kValueScaleKind);
  const SInt16 count = ChartLabelTableCount(series);
  // Magnitudes are summed so that opposite signs do not cancel: 30 and -10 make 40, not 20.
  double total = 0.0;
  for (SInt16 s = 1; s <= count; ++s)
    total +=
        std::fabs(ChartValueAsNumber(area, scaleKind, category, GetSeriesEntry(series, s).values));
  return total;
}

void BuildDataLabelText(ChartArea* area, ChartRecordHandle chart, ChartPointQuery* query,
                        double pieTotal) {
  if (!query) return;
  StringPtr text = query->label;
  // Emptied before the chart is checked, so a missing chart leaves an empty label and not the
  // previous point's text.
  text[0] = 0;
  if (!chart || !*chart) return;
  const SInt16 c = query->category;
  const SInt16 s = query->series;
  const UInt8 show = ChartGetByte(chart, cr::kLabelOptions + cr::kLabelShow);
  const UInt8 mode = ChartGetByte(chart, cr::kLabelOptions + cr::kValueMode);

  // Category 0 has no text. The category gets a default display format; the label options' format
  // is applied to the value alone.
  if ((show & 1) && c != 0) {
    Handle h = ChartFormatValueText(area, ChartDisplayFormat{},
                                    ChartTableEntryValue(area, c, GetChartCategories(chart)));
    TipsAppendHandle(text, &h);
  }
  if ((show & 2) && s > 0) {
    Str255 name = {0};
    Handle legend = GetChartLegendEntries(chart);
    if (legend && s <= ChartAttributeCount(legend))
      ChartHandleToPString(GetLegendEntry(legend, s).text, name);
    if (text[0] != 0) TipsAppend(text, " / ");
    TipsAppend(text, name + 1, name[0]);
  }
  if (show & 4) {
    ChartValueTableHandle values = TipsSeriesValues(chart, s);
    Handle value = nullptr;
    if (mode == 0 || mode == 2) {
      value = ChartFormatValueText(area, TipsFormat(chart), ChartTableEntryValue(area, c, values));
    } else if (mode == 1) {
      // Mode 1 starts from an empty handle, so the percentage step supplies the whole text; mode 2
      // hands that step the value already formatted. With another mode the handle stays nil and
      // nothing is appended.
      value = NewHandle(0);
    }
    if ((mode == 1 || mode == 2) && value) {
      const SInt16 scaleKind = ChartGetByte(chart, cr::kValueScaleKind);
      ChartLabelTableHandle series = GetChartSeries(chart);
      const bool pie = GetChartType(chart) == kChartTypePie;
      // In a pie the part is the category's total, so a pie caller must supply pieTotal, whose
      // default is 0. Elsewhere a value of 30 in a category totalling 120 is passed as 30 out of
      // 120.
      const double part = pie ? ChartCategoryTotal(area, chart, c, series)
                              : ChartValueAsNumber(area, scaleKind, c, values);
      const double whole = pie ? pieTotal : ChartCategoryTotal(area, chart, c, series);
      (void)ChartAppendPercent(false, mode == 2, part, whole, value);
    }
    if (value) {
      if (text[0] != 0) TipsAppend(text, " : ");
      TipsAppendHandle(text, &value);
    }
  }
}

void CallHoverMethod(ChartArea* area, ChartRecordHandle chart, SInt32 objectNumber, SInt16 category,
                     SInt16 series) {
  if (!chart || !*chart) return;
  Str255 name = {0};
  ChartLabelOptionsArg arg;
  arg.hoverMethod = name;
  // Only the name is wanted; the format texts stay where they are.
  arg.format = nullptr;
  arg.format2 = nullptr;
  GetLabelOptions(chart, &arg);
  // An empty name, a failed lookup or a method number below 1 ends here, before a parameter block
  // exists that would need disposal.
  if (name[0] == 0) return;
  SInt32 method = 0;
  if (ChartFindMethod(name, &method) != noErr || method < 1) return;
  Handle params = nullptr;
  if (ChartNewMethodParams(4, &params) != noErr || !params) return;
  const SInt32 values[4] = {TipsAreaNumber(area), objectNumber, category, series};
  // Parameters count from 1 and the array from 0, so parameter 2 takes values[1], the object
  // number.
  for (SInt16 i = 1; i <= 4; ++i) {
    HostValueImage* value = ChartMethodParamValue(i, &params);
    value->type = 9;  // longint
    value->longint = values[i - 1];
  }
  (void)ChartCallMethod(method, params, 4);
  // The call's result is ignored, so the block is freed whether or not the method succeeded.
  ChartDisposeHandle(&params);
}
