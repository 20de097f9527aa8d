#pragma once
// What JScript authors rely on beyond the JavaScript engine underneath:
// every error a script can catch carries `number` (the JScript code as a
// negative HRESULT, facility 0x0A) and `description` (its message); the
// Error constructor takes (number, description); getYear keeps two digits
// for 1900-1999 only. Evaluated in a fresh engine before any script text.

namespace jscript {

// Script text; called with the global object, it replaces and extends the
// built-ins there and returns [raise, unsupported]: raise(kind, code, text)
// throws an error of the kind ('Error', 'TypeError', ...) carrying that
// JScript code, unsupported() the error of a member an object lacks (438).
const char* LanguagePrelude();

} // namespace jscript
