#pragma once
// What JScript authors rely on beyond the JavaScript engine underneath:
// every error a script can catch carries `number` (the JScript code as a
// negative HRESULT, facility 0x0A) and `description`, the engine's own
// errors with JScript's texts in `description` and `message`; the Error
// constructor takes (number, description); getYear keeps two digits for
// 1900-1999 only; Date.parse and new Date(text) read JScript's date forms;
// RegExp.index and RegExp.lastIndex; ScriptEngine() and its versions;
// toPrecision and toString(radix) as ECMA-262 3rd edition writes numbers;
// parseInt reading a leading 0 as octal. Evaluated in a fresh engine before
// any script text.

#include <utility>
#include <vector>

namespace jscript {

// Script text; called with the global object and an object holding the
// texts of LanguageParts() by name, it replaces and extends the built-ins
// there and returns [raise, unsupported, settle]: raise(kind, code,
// text) throws an error of the kind ('Error', 'TypeError', ...) carrying that
// JScript code, unsupported() the error of a member an object lacks (438),
// settle(value) gives an error of the engine's own JScript's number and
// texts (what each handler does first, see JScriptSource.h).
const char* LanguagePrelude();

// The prelude's parts that a run seldom needs, by name; each is compiled the
// first time it is needed, which keeps the cost of starting a run down.
std::vector<std::pair<const char*, const char*>> LanguageParts();

} // namespace jscript
