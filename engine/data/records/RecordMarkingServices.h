// The engine's answers to the lower layers that mark a whole record changed
// or read a field array: the chains of current subrecords, the two
// field-change sets of a record buffer, and the field array that the
// utility layer names by a handle, which in this server is the table (or
// subtable) structure itself.
#pragma once

// Fills shell::CurrentRecordMarkingServices() and CurrentFieldArrayAccess().
void InstallRecordMarkingServices();
// Empties both.
void RemoveRecordMarkingServices();
