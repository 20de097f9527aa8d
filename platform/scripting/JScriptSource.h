#pragma once
// The text a JScript macro is handed to the JavaScript engine as. JScript
// reads legacy octal literals (010 is 8, 08 is 8) and octal escapes in
// strings ("\101" is "A"), which the engine underneath refuses to parse; they
// are written out as decimal numbers and hexadecimal escapes. Each
// `catch (name) {` starts with a call of CaughtHook() on the caught value,
// which gives the engine's own errors JScript's texts before the handler
// sees them. Conditional compilation is read here too: @cc_on (or an @if or
// @set outside a comment) turns it on, after which the text of "/*@ ... @*/"
// and "//@" comments is code; @if/@elif/@else/@end keep the branch their
// conditions choose and drop the others, @set gives a variable a number or a
// boolean, and an @variable in the code is written as its value (@_jscript,
// @_jscript_version and @_jscript_build are defined, any other variable,
// the platforms' ones included, is NaN). Strings, template literals,
// regular-expression literals and comments are read as such and left as they
// are; lines keep their numbers. A text with none of these comes back unchanged.

#include <QString>

namespace jscript {

// The global function each handler starts with.
QString CaughtHook();

QString EngineSource(const QString& text);

} // namespace jscript
