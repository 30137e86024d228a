// Language values in binary forms: 80 and 81 send and receive variables
// through the process's channel (ChannelCommands.h), 78 and 79 a table's
// current record, 75 and 74 write variables into a variable document and
// read them back.
//
// On a document channel a value travels as its type byte, its length field
// (16 bits, 32 for pictures and BLOBs) and its bytes, raw. On the serial
// channel the type byte goes raw, and the length (of the encoded bytes) and
// the bytes go nibble-encoded: each byte b as 0x40 + (b >> 4), 0x40 + (b &
// 0x0F). Numbers are big-endian. Lengths are read unsigned, so long texts
// come back from the serial channel too.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The file type of a variable document.
inline constexpr OSType kVariableDocumentType = 'VAR1';
// File errors of 75 and 74 (STR# 91 items).
inline constexpr SInt16 kVariableDocumentCreateItem = 28;
inline constexpr SInt16 kVariableDocumentWriteItem = 29;
inline constexpr SInt16 kVariableDocumentReadItem = 30;
// Runtime error for a value a variable cannot take, or a variable the
// channel form has no type byte for.
inline constexpr SInt16 kErrValueNotReceivable = 54;

// Each byte as two bytes 0x40..0x4F, and back.
std::string EncodeNibbles(const std::string& bytes);
std::string DecodeNibbles(const std::string& encoded);

// The channel form of a value: its type byte, the width of its length field
// (2 or 4) and its bytes. False for a value the form has no type byte for.
bool ChannelValueFormat(const LangValue& value, UInt8* type, SInt32* lengthWidth,
                        std::string* data);
// The value a type byte and its bytes make; false for a type byte outside
// 2..9 and 16 or bytes that do not fit it.
bool ChannelValueFromBytes(UInt8 type, const std::string& data, LangValue* value);

// The conversion of a received value into a typed variable's type (held in
// *target, which receives the result). False when the pair does not
// convert; *target is then unchanged.
bool StoreReceivedValue(const LangValue& received, LangValue* target);

// One value as the variable document keeps it (header and payload).
std::string VariableDocumentRecord(const LangValue& value);

void Command80(CommandArgs* args, const CommandConstants& constants);
void Command81(CommandArgs* args, const CommandConstants& constants);
// A record travels as a 32-bit length and its stored image (nibble-encoded
// on the serial port, the length then counting encoded bytes). Both raise
// runtime error 5 without a table.
void Command78(CommandArgs* args, const CommandConstants& constants);
void Command79(CommandArgs* args, const CommandConstants& constants);
void Command75(CommandArgs* args, const CommandConstants& constants);
void Command74(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
