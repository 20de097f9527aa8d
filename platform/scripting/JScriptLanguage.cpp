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
(function (global) {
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

    var expected = { ';': 1004, ')': 1006, '(': 1005, ']': 1007, '{': 1008, '}': 1009, ':': 1003, '=': 1011,
                     'identifier': 1010, ',': 1100 };
    var unsupportedText = "Object doesn't support this property or method";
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

} // namespace

const char* LanguagePrelude()
{
    return kPrelude;
}

} // namespace jscript
