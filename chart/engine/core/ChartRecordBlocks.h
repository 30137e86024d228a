// The chart record's blocks as chart documents store them
// (docs/formats/chart-record.md): the 226-byte header (or its 126-byte older
// form), the value tables, the series table and the attribute tables.
//
// A block is written as the record holds it, big-endian, with 0 in every
// handle place; a real10 field carries the 80-bit extended form. Reading a
// block checks each count, entry size and length against the bytes that
// remain before anything is allocated or copied: a block that does not
// hold what it says answers kChartErrBadBlock (17), makes nothing and
// never reads past its end. `swapped` reads a block written in the other
// byte order (ChartDocumentSwapped): every 16-, 32- and 64-bit field and
// every real is turned around.
#pragma once

#include "chart/engine/core/ChartRecord.h"

// Header: the first 226 bytes of the record (the label options' format
// texts travel in their Str31 copies, LabelOptionsToDocument).
[[nodiscard]] OSErr WriteChartHeaderBlock(ChartRecordHandle chart, Handle* out);
// Into an existing record of 644 or 938 bytes; the label options' handles
// are rebuilt from their copies (LabelOptionsFromDocument). A 126-byte
// block is the older form: both label intervals become 1.
[[nodiscard]] OSErr ReadChartHeaderBlock(ChartArea* area, const void* bytes, Size length,
                                         bool swapped, ChartRecordHandle chart);

// Legend: its 64 bytes (the entries' place 0), then the entries as int16
// count and per entry its 16 bytes (swatch, customText, spare) and the
// text as int32 length (-1 none) and bytes. Read into an existing record:
// its old entries are disposed, the new ones take their place.
[[nodiscard]] OSErr WriteChartLegendBlock(ChartRecordHandle chart, Handle* out);
[[nodiscard]] OSErr ReadChartLegendBlock(ChartArea* area, const void* bytes, Size length,
                                         bool swapped, ChartRecordHandle chart, Size* used);

// The class block's fixed bytes as held (2D: 334 to 643, 3D: 334 to 937),
// every place 0, the 2D crossing value in its extended form. Reading keeps the record's own handles
// and needs a block of exactly the class's size.
[[nodiscard]] OSErr WriteChartClassBlock(ChartRecordHandle chart, Handle* out);
[[nodiscard]] OSErr ReadChartClassBlock(const void* bytes, Size length, bool swapped,
                                        ChartRecordHandle chart);

// Value table: its header and entries; a text table is followed by each
// entry's characters (int32 length, then the bytes). A picture entry's
// picture is not kept (its place reads back as nil). *used: the bytes read.
[[nodiscard]] OSErr WriteChartValueTableBlock(ChartValueTableHandle table, Handle* out);
[[nodiscard]] OSErr ReadChartValueTableBlock(ChartArea* area, const void* bytes, Size length,
                                             bool swapped, ChartValueTableHandle* out, Size* used);

// Series table: int16 count, then per series int16 source, the formula as
// int32 length (-1 none) and bytes, the values as int32 length and a value
// table block.
[[nodiscard]] OSErr WriteChartLabelTableBlock(ChartLabelTableHandle table, Handle* out);
[[nodiscard]] OSErr ReadChartLabelTableBlock(ChartArea* area, const void* bytes, Size length,
                                             bool swapped, ChartLabelTableHandle* out, Size* used);

// Attribute tables: int16 count and the entries as held.
enum class ChartAttributeKind { kFill, kLine, kTextStyle };
[[nodiscard]] OSErr WriteChartAttributeTableBlock(Handle table, Handle* out);
[[nodiscard]] OSErr ReadChartAttributeTableBlock(ChartAttributeKind kind, const void* bytes,
                                                 Size length, bool swapped, Handle* out,
                                                 Size* used);
