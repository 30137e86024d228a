// Byte-order converters of resource data for foreign (little-endian)
// pseudo-resource files. The program keeps resource data big-endian in
// memory; data read from a foreign file is converted right after the read
// (ConvertResourceFromFile) and converted back on a copy right before it is
// written (ConvertResourceToFile). How a type is converted is decided by its
// four-character code: whole runs of 16- or 32-bit words, fixed fields, a
// byte-order template, or a walk over a structured layout (method code, form
// objects, help records, names, fonts, users and groups, pictures, colour
// and style tables).
//
// A walk that would step past the data's end stops there and raises
// ConversionOverrun(); what was converted stays converted.
#pragma once

#include "engine/structure/UsersStream.h"
#include "platform/MacTypes.h"

// Converts data read from a foreign file to big-endian, in place. Nothing is
// done when `convert` is false. Answers whether the type is known. The users
// resource is scrambled by the rules of the structure's version, which
// structureVersion answers when it is asked (the resource file gives the
// version of the loaded structure preferences); null: no structure's.
bool ConvertResourceFromFile(bool convert, ResType type, SInt32 length, void* data,
                             StructureVersionSource structureVersion = nullptr);
// Converts big-endian data to the foreign order before a write, in place.
bool ConvertResourceToFile(bool convert, ResType type, SInt32 length, void* data,
                           StructureVersionSource structureVersion = nullptr);
// One line of tokenized code (its 16-byte head, its tokens, any slack
// after them) of length bytes, as a document stores a formula: converted in
// place by the walk stored method code takes. False when the head or a
// token runs past the data (ConversionOverrun), what was walked converted.
bool ConvertTokenizedLineFromFile(SInt32 length, void* line);
bool ConvertTokenizedLineToFile(SInt32 length, void* line);
// Set by the last conversion when the data was shorter than its walk needed.
bool ConversionOverrun();
// Set with it when what stopped the walk was a byte-order template that is
// not there (its owner has not described the layout yet).
bool ConversionLackedTemplate();
