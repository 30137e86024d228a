// Dialects and the tables that tie them to the platform: converter numbers,
// platform language and script codes, keyboard layouts, Windows font
// character sets, the system's own language, and the direct byte tables
// between Mac Roman and Windows Latin 1.
//
// A dialect is a Windows language identifier: the primary language in bits
// 0-9, the sublanguage in bits 10-15 (1033 English, United States). -2, -1
// and 0 stand for the system's language. The dialect resource 'XDLC' 128 of
// the application gives each dialect's script and keyboard layout.
#pragma once

#include "platform/MacTypes.h"

// The primary-language default of a dialect: its primary language with
// sublanguage 1.
inline SInt32 PrimaryLanguageDefault(SInt32 dialect) { return (dialect & 0x3FF) | 0x400; }

// Converter number 0-16 of the dialect (by exact dialect), -1 when none.
SInt32 GetConverterNumberForDialect(SInt32 dialect);
// Always true; *language becomes the platform language code, or -1.
bool GetMacLanguageForDialect(SInt32 dialect, SInt16* language);
// The script of the dialect's first 'XDLC' entry, falling back once to the
// primary-language default; false (and *script untouched) when neither has one.
bool GetScriptForDialect(SInt32 dialect, SInt16* script);
// The keyboard layout id of the dialect's first 'XDLC' entry when it has a
// script; false (and *layout untouched) otherwise. No fallback.
bool GetKeyboardForDialect(SInt32 dialect, SInt16* layout);
// The primary-language default of the first 'XDLC' entry with the script, or -2.
SInt32 GetDialectForScript(SInt16 script);
// Windows font character set of a primary language number; 0 or less takes
// the default manager's language.
SInt32 GetWindowsCharsetForLanguage(SInt32 language);
SInt16 GetSystemScriptCode();
SInt16 GetApplicationScriptCode();
// Platform language code of the system: from the locale of the environment
// (LC_ALL, LC_MESSAGES, LANG, in that order), by ISO code or by English
// language name; -128 (any language) when none says.
SInt16 GetSystemLanguageCode();
// The dialect that -2, -1 and 0 stand for; other dialects unchanged.
SInt32 ResolveSystemDialect(SInt32 dialect);

// The built-in byte tables (bytes below 0x80 map to themselves). They are
// not inverse of each other and are used as they stand.
UInt8 WindowsToMacByte(UInt8 b);
UInt8 MacToWindowsByte(UInt8 b);

// Direct 8-bit conversion between Windows and Mac text for the default
// manager's dialect (1033 without one): copied for the CJK dialects, through
// the built-in tables for the Western ones, through UTF-16 otherwise. Both
// cursors advance; true when all count bytes were converted.
bool AnsiToMacBytes(const UInt8** source, UInt8** dest, const UInt8* destEnd, SInt32 count);
bool MacToAnsiBytes(const UInt8** source, UInt8** dest, const UInt8* destEnd, SInt32 count);
