// The tables that move values between the language's types, the SQL types
// of a data source and the C types of the value buffers: the SQL and C type
// a parameter of a language type is bound with, the language type a column
// of an SQL type is read into, and the size given to a parameter whose
// length is unknown.
#pragma once

#include "platform/MacTypes.h"

SInt16 LangTypeToSQLType(SInt16 langType);
SInt16 LangTypeToCType(SInt16 langType);
SInt16 SQLTypeToLangType(SInt16 sqlType);
// SQL_CHAR, SQL_VARCHAR and SQL_LONGVARCHAR.
bool IsCharacterSQLType(SInt16 sqlType);
// 0 for the SQL types -7 to -1, 1 to 12 and 91 to 93; 1 for any other.
SInt32 DefaultParameterSize(SInt16 sqlType, SInt16 langType);
