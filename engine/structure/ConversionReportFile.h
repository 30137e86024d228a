// The conversion report file: the problems a conversion of an older
// structure met, appended to a plain text file beside the structure (named
// by STR# 8006 item 1, type 'TEXT', creator 'ttxt'), so that the designer
// can read them afterwards. Each report starts with two lines of two
// spaces, a header (STR# 8006 item 2, the database's name, ", ", the date
// in the long format, a space, the time with seconds) and another line of
// two spaces; every line ends with a carriage return. A file that cannot be
// made or opened gives no report and stops nothing.
#pragma once

#include <string>

#include "platform/MacTypes.h"

class CPseudoResFile;

// STR# 8006 item 1: the report file's name.
inline constexpr SInt16 kConversionReportNameList = 8006;
inline constexpr SInt16 kConversionReportHeaderItem = 2;  // STR# 8006
inline constexpr OSType kConversionReportFileType = 'TEXT';
inline constexpr OSType kConversionReportFileCreator = 'ttxt';

// Opens (creating when missing) the report beside `structure` at its end and
// writes the header; false when it cannot be opened (nothing is written
// then).
bool OpenConversionReport(CPseudoResFile* structure);
// The text (at most 255 characters) and a carriage return, when open.
void WriteConversionReportLine(const std::string& text);
void CloseConversionReport();
bool ConversionReportOpen();
