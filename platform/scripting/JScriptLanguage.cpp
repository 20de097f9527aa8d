/*
 * Holds JScript's behaviour as JavaScript source texts for the engine to evaluate. The prelude is
 * a function expression. Called with the global object and a table of part texts by name, it
 * replaces these in place: Error and its kinds, Number's formatting methods, parseInt, the URI
 * functions, Date, RegExp matching and statics, and the ScriptEngine functions. It then returns
 * [raise, unsupported, settle]. The less used parts (error codes, date reading, replacement text,
 * number formatting and radix digits) are further function expressions. The prelude's part()
 * evaluates each with global eval on first use, calls it once with the values it passes, and
 * caches the result by name.
 */
#include "platform/scripting/JScriptLanguage.h"

namespace jscript {

namespace {

// The engine underneath throws its own error kinds with texts of its own;
// the JScript code and text of an error it throws are read from its kind and
// text when a handler catches it or the script asks for `number` or
// `description`. Errors whose text says nothing of the call that failed (a
// fraction digit count, a URI) are thrown afresh with JScript's code and
// text by the function that raised them.
const char* const kPrelude = R"JS(
(function (global, parts) {
    var kinds = ['Error', 'EvalError', 'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError', 'URIError'];
    var natives = {};
    kinds.forEach(function (kind) { natives[kind] = global[kind]; });
    var NativeError = natives.Error;
    var own = Object.prototype.hasOwnProperty;
    // Errors the script constructs carry only the number it gives them.
    var made = Symbol('made by the script');
    // A property that already has these attributes (the global constructors
    // and functions, the prototypes' methods) takes its new value by
    // assignment: after redefining them, each name a script looked up on
    // the global object took up to twice as long (a loop over global
    // variables ran at half speed).
    var define = function (object, name, value) {
        var d = Object.getOwnPropertyDescriptor(object, name);
        if (d && d.writable && d.configurable && !d.enumerable && own.call(d, 'value'))
            object[name] = value;
        else
            Object.defineProperty(object, name, { value: value, writable: true, configurable: true, enumerable: false });
    };
    var hresult = function (code) { return code | 0x800A0000; };
    // Parts a run seldom needs are compiled the first time one is needed:
    // part(name, values) gives what the text of that name, a function,
    // returns for those values.
    var evaluate = global.eval;
    var compiled = Object.create(null);
    var part = function (name, values) {
        var p = compiled[name];
        if (p === undefined)
            p = compiled[name] = evaluate(parts[name]).apply(undefined, values);
        return p;
    };

    var unsupportedText = "Object doesn't support this property or method";
    // JScript's code and text for an error of the engine's own (the part "errors").
    var errorTexts = function () { return part('errors', [own, unsupportedText]); };
    var codeOf = function (e) { return errorTexts()[0](e); };
    var textOf = function (code, e) { return errorTexts()[1](code, e); };

    // The engine's own errors take JScript's number and texts the first time
    // a handler or the host sees them (CaughtHook); the script's own errors
    // (constructed, or thrown with a number) keep theirs.
    var isPrototype = function (e) {
        return kinds.some(function (kind) { return natives[kind].prototype === e; });
    };
    var settle = function (e) {
        if (!(e instanceof NativeError) || e[made] || own.call(e, 'number') || isPrototype(e))
            return;
        var code = codeOf(e);
        var text = textOf(code, e);
        define(e, 'number', hresult(code));
        define(e, 'message', text);
        define(e, 'description', text);
    };
    define(global, '__jscriptCaught', function (e) { settle(e); });

    var proto = NativeError.prototype;
    Object.defineProperty(proto, 'number', {
        configurable: true,
        get: function () {
            if (!(this instanceof NativeError) || this[made] || isPrototype(this))
                return undefined;
            settle(this);
            return this.number;
        },
        set: function (value) { define(this, 'number', value); }
    });
    Object.defineProperty(proto, 'description', {
        configurable: true,
        get: function () {
            if (!(this instanceof NativeError))
                return undefined;
            settle(this);
            return own.call(this, 'description') ? this.description : String(this.message);
        },
        set: function (value) { define(this, 'description', value); }
    });
    var toText = proto.toString;
    define(proto, 'toString', function toString() {
        if (this instanceof NativeError)
            settle(this);
        return toText.call(this);
    });

    // Error(), Error(number), Error(description), Error(number, description);
    // the other kinds construct as the engine's own do.
    kinds.forEach(function (kind) {
        var Native = natives[kind];
        var Made = function () {
            var target = new.target || Made;
            var e;
            if (kind !== 'Error') {
                e = Reflect.construct(Native, Array.prototype.slice.call(arguments), target);
            } else if (arguments.length === 0) {
                e = Reflect.construct(Native, [''], target);
                define(e, 'number', 0);
            } else if (arguments.length >= 2) {
                e = Reflect.construct(Native, [arguments[1] === undefined ? '' : String(arguments[1])], target);
                define(e, 'number', Number(arguments[0]));
            } else if (!isNaN(Number(arguments[0]))) {
                e = Reflect.construct(Native, [''], target);
                define(e, 'number', Number(arguments[0]));
            } else {
                e = Reflect.construct(Native, [arguments[0]], target);
            }
            Object.defineProperty(e, made, { value: true });
            if (kind === 'Error')
                define(e, 'description', String(e.message));
            return e;
        };
        Made.prototype = Native.prototype;
        Object.defineProperty(Made, 'name', { value: kind, configurable: true });
        Object.defineProperty(Made, 'length', { value: 1, configurable: true });
        define(Native.prototype, 'constructor', Made);
        define(global, kind, Made);
    });

    var raise = function (kind, code, text) {
        var e = Reflect.construct(natives[kind], [text]);
        define(e, 'number', hresult(code));
        define(e, 'description', text);
        throw e;
    };
    // Numbers written as ECMA-262 3rd edition writes them (the part "numbers").
    var numberProto = Number.prototype;
    var nativeNumbers = [natives.RangeError, numberProto.valueOf, numberProto.toFixed, numberProto.toExponential,
                         numberProto.toString, function (x, r) { return part('radix', [])(x, r); }];
    var numbers = function () { return part('numbers', nativeNumbers); };
    define(numberProto, 'toFixed', function toFixed(fractionDigits) {
        return numbers().toFixed.call(this, fractionDigits);
    });
    define(numberProto, 'toExponential', function toExponential(fractionDigits) {
        return numbers().toExponential.call(this, fractionDigits);
    });
    define(numberProto, 'toPrecision', function toPrecision(precision) {
        return numbers().toPrecision.call(this, precision);
    });
    define(numberProto, 'toString', function toString(radix) {
        return numbers().toString.call(this, radix);
    });

    // Without a radix (or with 0) a number written with a leading 0 is
    // octal, one with 0x hexadecimal.
    var nativeParseInt = global.parseInt;
    define(global, 'parseInt', function parseInt(string, radix) {
        var text = String(string), r = radix | 0;
        return nativeParseInt(text, r === 0 && /^\s*[-+]?0(?![xX])/.test(text) ? 8 : r);
    });

    var rethrow = function (object, name, kind, code, text) {
        var f = object[name];
        define(object, name, function () {
            try {
                return f.apply(this, arguments);
            } catch (x) {
                if (x instanceof natives[kind])
                    raise(kind, code, text);
                throw x;
            }
        });
    };
    rethrow(Number.prototype, 'toFixed', 'RangeError', 5026, 'The number of fractional digits is out of range');
    rethrow(Number.prototype, 'toExponential', 'RangeError', 5026, 'The number of fractional digits is out of range');
    rethrow(Number.prototype, 'toPrecision', 'RangeError', 5027, 'The precision is out of range');
    rethrow(global, 'encodeURI', 'URIError', 5024, 'The URI to be encoded contains an invalid character');
    rethrow(global, 'encodeURIComponent', 'URIError', 5024, 'The URI to be encoded contains an invalid character');
    rethrow(global, 'decodeURI', 'URIError', 5025, 'The URI to be decoded is not a valid encoding');
    rethrow(global, 'decodeURIComponent', 'URIError', 5025, 'The URI to be decoded is not a valid encoding');

    // Two digits for the years 1900 to 1999, the whole year for any other.
    var getFullYear = Date.prototype.getFullYear;
    define(Date.prototype, 'getYear', function getYear() {
        var year;
        try {
            year = getFullYear.call(this);
        } catch (x) {
            raise('TypeError', 5006, 'Date object expected');
        }
        return year >= 1900 && year <= 1999 ? year - 1900 : year;
    });
    var unsupported = function () {
        raise('TypeError', 438, unsupportedText);
    };

    // Dates as JScript reads them: month/day/year with "/" or "-"; month
    // names (two letters at least, an unclear pair of letters the later
    // month) with the day and the year in any order; times h:[m[:s]] with
    // AM or PM; UTC, GMT, the North American zones and +hhmm offsets;
    // weekday names ignored, commas and blanks alike, text in parentheses
    // left out. Years of two digits from 70 on are 1970 to 1999, below 70
    // 2000 to 2069 (as the engine's own short dates write them). Anything
    // else, the ISO forms included, the engine's own reading decides.
    var NativeDate = Date;
    var nativeParse = Date.parse;
    var readDate = function (text) { return part('dates', [NativeDate, own])(text); };
    var parse = function parse(value) {
        var text = String(value);
        var time = readDate(text);
        return isNaN(time) ? nativeParse.call(NativeDate, text) : time;
    };
    var JDate = function Date(year, month) {
        if (!new.target)
            return NativeDate();
        var args = Array.prototype.slice.call(arguments);
        if (args.length === 1 && typeof args[0] === 'string')
            args[0] = parse(args[0]);
        return Reflect.construct(NativeDate, args, new.target);
    };
    JDate.prototype = NativeDate.prototype;
    Object.defineProperty(JDate, 'length', { value: 7, configurable: true });
    define(JDate, 'parse', parse);
    define(JDate, 'UTC', NativeDate.UTC);
    define(JDate, 'now', NativeDate.now);
    define(NativeDate.prototype, 'constructor', JDate);
    define(global, 'Date', JDate);

    // RegExp's statics tell of the last successful match of exec, test,
    // match, search or replace: a failed one leaves them as they are. Before
    // any match index and lastIndex are -1, the texts empty.
    var last = { input: '', index: -1, captures: [''] };
    var record = function (input, index, captures) {
        last = { input: input, index: index, captures: captures };
    };
    var nativeExec = RegExp.prototype.exec;
    var exec = function exec(text) {
        var r = nativeExec.call(this, text);
        if (r !== null)
            record(r.input, r.index, Array.prototype.slice.call(r));
        return r;
    };
    define(RegExp.prototype, 'exec', exec);
    define(RegExp.prototype, 'test', function test(text) {
        return exec.call(this, text) !== null;
    });
    define(String.prototype, 'search', function search(pattern) {
        var re = pattern instanceof RegExp ? pattern : new RegExp(pattern === undefined ? '' : pattern);
        var kept = re.lastIndex;
        re.lastIndex = 0;
        var r = exec.call(re, String(this));
        re.lastIndex = kept;
        return r === null ? -1 : r.index;
    });
    // What a replacement text makes of one match (the part "replacement").
    var substitute = function (replacement, matched, position, input, captures) {
        return part('replacement', [])(replacement, matched, position, input, captures);
    };
    var nativeReplace = String.prototype.replace;
    define(String.prototype, 'replace', function replace(pattern, replacement) {
        if (!(pattern instanceof RegExp))
            return nativeReplace.apply(this, arguments);
        var callback = typeof replacement === 'function';
        var text = callback ? undefined : String(replacement);
        var literal = !callback && text.indexOf('$') < 0;
        return nativeReplace.call(this, pattern, function () {
            var count = arguments.length - (typeof arguments[arguments.length - 1] === 'object' ? 4 : 3);
            var captures = Array.prototype.slice.call(arguments, 0, count + 1);
            var position = arguments[count + 1], input = arguments[count + 2];
            record(input, position, captures);
            if (callback)
                return replacement.apply(undefined, arguments);
            return literal ? text : substitute(text, captures[0], position, input, captures);
        });
    });
    var statics = function (names, get) {
        names.forEach(function (name) {
            Object.defineProperty(RegExp, name, { configurable: true, enumerable: false, get: get });
        });
    };
    [1, 2, 3, 4, 5, 6, 7, 8, 9].forEach(function (n) {
        statics(['$' + n], function () { var c = last.captures[n]; return c === undefined ? '' : c; });
    });
    statics(['input', '$_'], function () { return last.input; });
    statics(['lastMatch', '$&'], function () { return last.captures[0]; });
    statics(['lastParen', '$+'], function () {
        var c = last.captures.length > 1 ? last.captures[last.captures.length - 1] : '';
        return c === undefined ? '' : c;
    });
    statics(['leftContext', '$`'], function () { return last.index < 0 ? '' : last.input.slice(0, last.index); });
    statics(['rightContext', "$'"], function () {
        return last.index < 0 ? '' : last.input.slice(last.index + last.captures[0].length);
    });
    statics(['index'], function () { return last.index; });
    statics(['lastIndex'], function () { return last.index < 0 ? -1 : last.index + last.captures[0].length; });

    // The engine's name and version, the same as the VBScript engine's.
    define(global, 'ScriptEngine', function ScriptEngine() { return 'JScript'; });
    define(global, 'ScriptEngineMajorVersion', function ScriptEngineMajorVersion() { return 5; });
    define(global, 'ScriptEngineMinorVersion', function ScriptEngineMinorVersion() { return 8; });
    define(global, 'ScriptEngineBuildVersion', function ScriptEngineBuildVersion() { return 1; });

    return [raise, unsupported, settle];
})
)JS";

// The parts compiled when first needed.

// JScript's code for an error of the engine's own, and its text.
const char* const kErrors = R"JS(
(function (own, unsupportedText) {
    var expected = { ';': 1004, ')': 1006, '(': 1005, ']': 1007, '{': 1008, '}': 1009, ':': 1003, '=': 1011,
                     'identifier': 1010, ',': 1100 };
    var texts = {
        5: 'Invalid procedure call or argument', 28: 'Out of stack space', 438: unsupportedText,
        1002: 'Syntax error', 1003: "Expected ':'", 1004: "Expected ';'", 1005: "Expected '('",
        1006: "Expected ')'", 1007: "Expected ']'", 1008: "Expected '{'", 1009: "Expected '}'",
        1010: 'Expected identifier', 1011: "Expected '='", 1012: "Expected '/'", 1014: 'Invalid character',
        1018: "'return' statement outside of function", 1019: "Can't have 'break' outside of loop",
        1020: "Can't have 'continue' outside of loop", 1100: "Expected ','",
        5002: 'Function expected', 5007: 'Object expected', 5008: 'Illegal assignment', 5009: 'Undefined identifier',
        5017: 'Syntax error in regular expression', 5025: 'The URI to be decoded is not a valid encoding',
        5029: 'Array length must be a finite positive integer'
    };
    var codeOf = function (e) {
        var m = String(e.message), found;
        switch (e.name) {
        case 'ReferenceError':
            return / lvalue$/.test(m) ? 5008 : 5009;
        case 'TypeError':
            if (/^Property '.*' of object \[null\] is not a function$/.test(m))
                return 5002;
            if (/^Property '.*' of object .* is not a function$/.test(m))
                return 438;
            if (/ is not a function$/.test(m))
                return 5002;
            return 5007;
        case 'RangeError':
            return /call stack/.test(m) ? 28 : 5029;
        case 'SyntaxError':
            if ((found = /^Expected token `(.*)'$/.exec(m)) && own.call(expected, found[1]))
                return expected[found[1]];
            if (/^Unterminated regular expression/.test(m))
                return 1012;
            if (/^Return statement not allowed/.test(m))
                return 1018;
            if (/^Break outside/.test(m))
                return 1019;
            if (/^Continue outside/.test(m))
                return 1020;
            if (/^Invalid regular expression/.test(m))
                return 5017;
            if (/^JSON\.parse/.test(m))
                return 1014;
            return 1002;
        case 'URIError':
            return 5025;
        }
        return 5;
    };
    // JScript's text for its code; an undefined name is named.
    var textOf = function (code, e) {
        var found;
        if (code === 5009 && (found = /^(.*) is not defined$/.exec(String(e.message))))
            return "'" + found[1] + "' is undefined";
        return texts[code];
    };

    return [codeOf, textOf];
})
)JS";

// Dates as JScript reads them: the time a text gives, NaN for no date.
const char* const kDates = R"JS(
(function (NativeDate, own) {
    var months = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october',
                  'november', 'december'];
    var weekdays = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
    var zones = { est: -300, edt: -240, cst: -360, cdt: -300, mst: -420, mdt: -360, pst: -480, pdt: -420 };
    var lastNamed = function (names, word) {
        if (word.length < 2)
            return -1;
        for (var i = names.length - 1; i >= 0; --i) {
            if (names[i].lastIndexOf(word, 0) === 0)
                return i;
        }
        return -1;
    };
    var isDigit = function (c) { return c >= '0' && c <= '9'; };
    var isLetter = function (c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    var twoDigitYear = function (digits) {
        var y = Number(digits);
        return digits.length > 2 ? y : y < 70 ? 2000 + y : 1900 + y;
    };
    var readDate = function (source) {
        var text = '', depth = 0, i;
        for (i = 0; i < source.length; ++i) {
            var ch = source.charAt(i);
            if (ch === '(')
                ++depth;
            else if (ch === ')' && --depth < 0)
                return NaN;
            else if (depth === 0 && ch !== ')')
                text += ch;
        }
        if (depth !== 0)
            return NaN;
        var at = 0, size = text.length;
        var digits = function () {
            var from = at;
            while (at < size && isDigit(text.charAt(at)))
                ++at;
            return text.substring(from, at);
        };
        var year, month, day, hour, minute = 0, second = 0, ms = 0, half, offset, numbers = [], lastNumber = false;
        while (at < size) {
            var c = text.charAt(at);
            var wasNumber = lastNumber;
            lastNumber = false;
            if (c === ',' || /\s/.test(c)) {
                ++at;
                lastNumber = wasNumber;
            } else if (isDigit(c)) {
                var n = digits();
                c = text.charAt(at);
                if (c === ':') {
                    if (hour !== undefined)
                        return NaN;
                    ++at;
                    hour = Number(n);
                    var m = digits();
                    if (m !== '') {
                        minute = Number(m);
                        if (text.charAt(at) === ':') {
                            ++at;
                            var sec = digits();
                            if (sec === '')
                                return NaN;
                            second = Number(sec);
                            if (text.charAt(at) === '.' && isDigit(text.charAt(at + 1))) {
                                ++at;
                                ms = Math.floor(Number('0.' + digits()) * 1000);
                            }
                        }
                    }
                } else if ((c === '/' || c === '-') && isDigit(text.charAt(at + 1))) {
                    ++at;
                    var d = digits();
                    if (text.charAt(at) !== c || !isDigit(text.charAt(at + 1)) || month !== undefined || year !== undefined)
                        return NaN;
                    ++at;
                    month = Number(n) - 1;
                    day = Number(d);
                    year = twoDigitYear(digits());
                } else {
                    numbers.push(n);
                    lastNumber = true;
                }
            } else if (c === '+' || c === '-') {
                ++at;
                var z = digits();
                if (z === '')
                    return NaN;
                var minutes;
                if (text.charAt(at) === ':' && isDigit(text.charAt(at + 1))) {
                    ++at;
                    minutes = Number(z) * 60 + Number(digits());
                } else {
                    minutes = z.length <= 2 ? Number(z) * 60 : Math.floor(Number(z) / 100) * 60 + Number(z) % 100;
                }
                offset = c === '-' ? -minutes : minutes;
            } else if (isLetter(c)) {
                var from = at;
                while (at < size && (isLetter(text.charAt(at)) || text.charAt(at) === '.'))
                    ++at;
                var word = text.substring(from, at).toLowerCase().replace(/\.+$/, '');
                if (word === 'am' || word === 'pm' || word === 'a.m' || word === 'p.m') {
                    if (half !== undefined)
                        return NaN;
                    half = word.charAt(0);
                    if (hour === undefined && wasNumber)
                        hour = Number(numbers.pop());
                } else if (word === 'utc' || word === 'gmt' || word === 'ut' || word === 'z') {
                    if (offset === undefined)
                        offset = 0;
                } else if (own.call(zones, word)) {
                    offset = zones[word];
                } else if (lastNamed(months, word) >= 0) {
                    if (month !== undefined)
                        return NaN;
                    month = lastNamed(months, word);
                } else if (lastNamed(weekdays, word) < 0) {
                    return NaN;
                }
            } else {
                return NaN;
            }
        }
        for (i = 0; i < numbers.length; ++i) {
            var v = Number(numbers[i]);
            if (numbers[i].length > 2 || v >= 70) {
                if (year !== undefined)
                    return NaN;
                year = twoDigitYear(numbers[i]);
            } else if (day === undefined) {
                day = v;
            } else if (year === undefined) {
                year = twoDigitYear(numbers[i]);
            } else {
                return NaN;
            }
        }
        if (year === undefined || month === undefined || day === undefined)
            return NaN;
        if (hour === undefined) {
            if (half !== undefined)
                return NaN;
            hour = 0;
        } else if (half !== undefined) {
            if (hour > 12)
                return NaN;
            hour = half === 'p' ? (hour === 12 ? 12 : hour + 12) : (hour === 12 ? 0 : hour);
        }
        if (month > 11 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
            return NaN;
        var date = new NativeDate(0);
        if (offset !== undefined) {
            date.setUTCFullYear(year, month, day);
            date.setUTCHours(hour, minute, second, ms);
            return date.getTime() - offset * 60000;
        }
        date = new NativeDate(2000, 0, 1);
        date.setFullYear(year, month, day);
        date.setHours(hour, minute, second, ms);
        return date.getTime();
    };
    return readDate;
})
)JS";

const char* const kReplacement = R"JS(
(function () {
    var isDigit = function (c) { return c >= '0' && c <= '9'; };
    // What a replacement text makes of one match ($$, $&, $`, $', $n, $nn).
    var substitute = function (replacement, matched, position, input, captures) {
        var out = '', m = captures.length - 1;
        for (var i = 0; i < replacement.length; ++i) {
            var ch = replacement.charAt(i), next = replacement.charAt(i + 1);
            if (ch !== '$' || next === '') {
                out += ch;
            } else if (next === '$') {
                out += '$';
                ++i;
            } else if (next === '&') {
                out += matched;
                ++i;
            } else if (next === '`') {
                out += input.slice(0, position);
                ++i;
            } else if (next === "'") {
                out += input.slice(position + matched.length);
                ++i;
            } else if (isDigit(next)) {
                var two = replacement.charAt(i + 2), k = Number(next + two);
                if (isDigit(two) && k >= 1 && k <= m) {
                    out += captures[k] === undefined ? '' : captures[k];
                    i += 2;
                } else if (Number(next) >= 1 && Number(next) <= m) {
                    out += captures[Number(next)] === undefined ? '' : captures[Number(next)];
                    ++i;
                } else {
                    out += '$';
                }
            } else {
                out += '$';
            }
        }
        return out;
    };
    return substitute;
})
)JS";

// Number.prototype's toFixed, toExponential, toPrecision and toString.
const char* const kNumbers = R"JS(
(function (NativeRangeError, numberOf, nativeToFixed, nativeToExponential, nativeToString, inRadix) {
    // toPrecision in fixed notation for exponents from -6 to one below the
    // precision (the digits from toExponential, which rounds them right),
    // toString in a radix other than 10 and the powers of two with every
    // digit of the whole part and no more fraction digits than read back as
    // the number (the part "radix"), and the digit counts of 0 to 20 and 1
    // to 21 that JScript takes.
    var integer = function (value) {
        var n = Number(value);
        return n !== n ? 0 : n < 0 ? Math.ceil(n) : Math.floor(n);
    };
    var toFixed = function toFixed(fractionDigits) {
        var x = numberOf.call(this), f = integer(fractionDigits);
        if (f < 0 || f > 20)
            throw new NativeRangeError('toFixed() digits argument must be between 0 and 20');
        return nativeToFixed.call(x, f);
    };
    var toExponential = function toExponential(fractionDigits) {
        var x = numberOf.call(this), f = integer(fractionDigits);
        if (x === x && isFinite(x) && (f < 0 || f > 20))
            throw new NativeRangeError('toExponential() argument must be between 0 and 20');
        return nativeToExponential.call(x, fractionDigits === undefined ? undefined : f);
    };
    var toPrecision = function toPrecision(precision) {
        var x = numberOf.call(this);
        if (precision === undefined)
            return String(x);
        var p = integer(precision);
        if (x !== x || !isFinite(x))
            return String(x);
        if (p < 1 || p > 21)
            throw new NativeRangeError('toPrecision() argument must be between 1 and 21');
        var sign = x < 0 ? '-' : '';
        var written = nativeToExponential.call(Math.abs(x), p - 1);
        var at = written.indexOf('e');
        var digits = written.slice(0, at).replace('.', ''), e = Number(written.slice(at + 1));
        if (e < -6 || e >= p)
            return sign + written;
        if (e === p - 1)
            return sign + digits;
        if (e >= 0)
            return sign + digits.slice(0, e + 1) + '.' + digits.slice(e + 1);
        return sign + '0.' + new Array(-e).join('0') + digits;
    };
    var toString = function toString(radix) {
        var x = numberOf.call(this);
        var r = radix === undefined ? 10 : integer(radix);
        if (r < 2 || r > 36 || (r & (r - 1)) === 0 || r === 10 || x !== x || !isFinite(x) || x === 0)
            return nativeToString.call(x, radix);
        return inRadix(x, r);
    };
    return { toFixed: toFixed, toExponential: toExponential, toPrecision: toPrecision, toString: toString };
})
)JS";

// Writes a finite nonzero x in a radix that is neither 10 nor a power of two (kNumbers' toString
// passes only those). split gives x = m * 2^e. If e >= 0, the value goes into 24-bit limbs that
// are divided by the radix repeatedly, so 10 in radix 3 leaves remainders 1, 0, 1 and reads "101".
// Otherwise the fraction becomes r / s, and each pass multiplies r and both margins by the radix
// and takes one digit. Digits stop once the remainder lies within the margin to a neighbouring
// double; the last digit rounds up when only the upper margin is reached or 2r >= s, and a digit
// equal to the radix carries.
const char* const kRadix = R"JS(
(function () {
    // A number in a radix other than 10 and the powers of two, as ToString
    // writes it in decimal: every digit of the whole part, and of the
    // fraction as few digits as read back as the same number, the closest
    // to it of those. Whole numbers of any size are arrays of 24-bit limbs,
    // the least significant first.
    var LIMB = 16777216;
    var characters = '0123456789abcdefghijklmnopqrstuvwxyz';
    var big = function (n) {
        var a = [];
        for (; n > 0; n = Math.floor(n / LIMB))
            a.push(n % LIMB);
        return a;
    };
    var times = function (a, n) {
        var out = [], carry = 0;
        for (var i = 0; i < a.length; ++i) {
            var v = a[i] * n + carry;
            out.push(v % LIMB);
            carry = Math.floor(v / LIMB);
        }
        if (carry)
            out.push(carry);
        return out;
    };
    var shifted = function (a, bits) {
        var out = times(a, Math.pow(2, bits % 24));
        for (var i = 0; i < Math.floor(bits / 24); ++i)
            out.unshift(0);
        return out;
    };
    var trim = function (a) {
        while (a.length && a[a.length - 1] === 0)
            a.pop();
        return a;
    };
    var compare = function (a, b) {
        trim(a);
        trim(b);
        if (a.length !== b.length)
            return a.length < b.length ? -1 : 1;
        for (var i = a.length - 1; i >= 0; --i) {
            if (a[i] !== b[i])
                return a[i] < b[i] ? -1 : 1;
        }
        return 0;
    };
    var plus = function (a, b) {
        var out = [], carry = 0;
        for (var i = 0; i < Math.max(a.length, b.length); ++i) {
            var v = (a[i] || 0) + (b[i] || 0) + carry;
            out.push(v % LIMB);
            carry = v >= LIMB ? 1 : 0;
        }
        if (carry)
            out.push(carry);
        return out;
    };
    var minus = function (a, b) {
        var out = [], borrow = 0;
        for (var i = 0; i < a.length; ++i) {
            var v = a[i] - (b[i] || 0) - borrow;
            borrow = v < 0 ? 1 : 0;
            out.push(v + borrow * LIMB);
        }
        return trim(out);
    };
    // x * 2^k, exact while it stays within the doubles' range.
    var scaled = function (x, k) {
        while (k !== 0) {
            var step = Math.max(Math.min(k, 1000), -1000);
            x *= Math.pow(2, step);
            k -= step;
        }
        return x;
    };
    // x = m * 2^e with m a whole number below 2^53.
    var split = function (x) {
        var e = Math.max(Math.floor(Math.log2(x)) - 52, -1074);
        var m = scaled(x, -e);
        while (m >= 9007199254740992) {
            m /= 2;
            ++e;
        }
        while (m < 4503599627370496 && e > -1074) {
            m *= 2;
            --e;
        }
        return [m, e];
    };
    var wholeDigits = function (limbs, radix) {
        var out = '';
        limbs = trim(limbs.slice());
        while (limbs.length) {
            var rest = 0;
            for (var i = limbs.length - 1; i >= 0; --i) {
                var v = rest * LIMB + limbs[i];
                limbs[i] = Math.floor(v / radix);
                rest = v % radix;
            }
            trim(limbs);
            out = characters.charAt(rest) + out;
        }
        return out || '0';
    };
    return function (x, radix) {
        var sign = x < 0 ? '-' : '';
        x = Math.abs(x);
        var parts = split(x), m = parts[0], e = parts[1];
        if (e >= 0)
            return sign + wholeDigits(shifted(big(m), e), radix);
        var whole = Math.floor(x), fraction = x - whole;
        if (fraction === 0)
            return sign + wholeDigits(big(whole), radix);
        // The fraction is r / s; the numbers reading back as x lie within
        // mMinus / s below and mPlus / s above it (all doubled, so whole).
        var r = times(big(scaled(fraction, -e)), 2), s = shifted([1], 1 - e);
        var mPlus = [1], mMinus = [1];
        if (m === 4503599627370496 && e > -1074) {
            r = times(r, 2);
            s = times(s, 2);
            mPlus = [2];
        }
        var even = m % 2 === 0, digits = [];
        for (;;) {
            r = times(r, radix);
            mPlus = times(mPlus, radix);
            mMinus = times(mMinus, radix);
            var d = 0;
            while (compare(r, s) >= 0) {
                r = minus(r, s);
                ++d;
            }
            var low = even ? compare(r, mMinus) <= 0 : compare(r, mMinus) < 0;
            var sum = plus(r, mPlus);
            var high = even ? compare(sum, s) >= 0 : compare(sum, s) > 0;
            if (!low && !high) {
                digits.push(d);
                continue;
            }
            digits.push(low && (!high || compare(times(r, 2), s) < 0) ? d : d + 1);
            break;
        }
        // A digit rounded up to the radix carries.
        while (digits.length && digits[digits.length - 1] === radix) {
            digits.pop();
            if (digits.length)
                ++digits[digits.length - 1];
            else
                ++whole;
        }
        while (digits.length && digits[digits.length - 1] === 0)
            digits.pop();
        var text = wholeDigits(big(whole), radix);
        if (digits.length) {
            text += '.';
            for (var i = 0; i < digits.length; ++i)
                text += characters.charAt(digits[i]);
        }
        return sign + text;
    };
})
)JS";

} // namespace

// Returns the prelude text, a string literal with static storage. Evaluated, it gives a function
// to be called with the global object and an object mapping each name in LanguageParts to its
// text. That call defines __jscriptCaught(e), which gives one of the engine's own errors its
// JScript number, message and description on first sight. The returned raise(kind, code, text)
// throws an error of that kind with number code | 0x800A0000, so 438 gives 0x800A01B6.
const char* LanguagePrelude()
{
    // Among the prelude's rules: parseInt without a radix reads "010" as 8 and "-010" as -8, while
    // "0x10" is left to the engine and gives 16. Error() has number 0, Error(5) and Error("5")
    // have number 5 with an empty description, Error("x") has description "x" and no number, and
    // Error(5, "x") has both. getYear gives 99 for 1999 and 2005 for 2005. A two-digit year in a
    // date text gives 1970 for "70" and 2069 for "69".
    return kPrelude;
}

// Returns a new vector pairing each lazily compiled part's name with its text; the texts are
// static literals. The names are the keys the prelude's part() looks up in its second argument. If
// an entry is renamed here alone, part() evaluates undefined for the old name, and the call that
// follows throws the first time that part is needed.
std::vector<std::pair<const char*, const char*>> LanguageParts()
{
    // Each text is a parenthesized function expression, so global eval yields the function itself.
    // part() calls it with fixed values: errors gets hasOwnProperty and the 438 text, dates gets
    // the engine's Date and hasOwnProperty, numbers gets six values, and replacement and radix get
    // none. errors maps an engine error to a code by matching its name and message text, so an
    // unmatched message falls to its kind's default (1002 for SyntaxError, 5007 for TypeError, 5
    // for an unknown kind). If dates gives NaN, the prelude's Date.parse falls back to the
    // engine's own.
    return {{"errors", kErrors}, {"dates", kDates}, {"replacement", kReplacement}, {"numbers", kNumbers},
            {"radix", kRadix}};
}

} // namespace jscript
