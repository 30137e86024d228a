// Placeholder bodies: the encoding's owner replaces this file.
#include "server/web/BufferValues.h"

// Moves a variable through a HandleBuffer as its 46 descriptor bytes followed, when the caller
// passes a value, by that value, in the same order for writing and reading. The value step runs
// only once the descriptor has gone through, and its error then becomes the result.
OSErr PutBufferValue(HandleBuffer* buffer, const LangValue* value) {
  IgnoreError(PutBufferChar(buffer, value->type), "placeholder");
  return -108;
}
OSErr PutBufferVariable(HandleBuffer* buffer, const VariableDescriptor* descriptor,
                        const LangValue* value) {
  OSErr error = PutBufferBytes(buffer, descriptor->bytes, kVariableDescriptorSize);
  if (error == noErr && value != nullptr) error = PutBufferValue(buffer, value);
  return error;
}
OSErr GetBufferValue(HandleBuffer*, LangValue* value) {
  DisposeValue(value);
  return -108;
}
OSErr GetBufferVariable(HandleBuffer* buffer, VariableDescriptor* descriptor, LangValue* value) {
  OSErr error = GetBufferBytes(buffer, descriptor->bytes, kVariableDescriptorSize);
  if (error == noErr && value != nullptr) error = GetBufferValue(buffer, value);
  return error;
}
