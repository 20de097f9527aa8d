#include "platform/scripting/JScriptLanguage.h"

namespace jscript {

namespace {

// The engine underneath throws its own error kinds with texts of its own;
// the JScript code of an error it throws is read from its kind and text
// when the script asks for `number`. Errors whose text says nothing of the
// call that failed (a fraction digit count, a URI) are thrown afresh with
// JScript's code and text by the function that raised them.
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

    // A member an automation object lacks, called: the engine reports a call
    // of something that is no function, its text holding the object's own
    // error. Such an error becomes the object's error when it is looked at.
    var unsupportedText = "Object doesn't support this property or method";
    var unsupportedCall = new RegExp("^Property '.*' of object TypeError: " + unsupportedText + ' is not a function$');
    var settle = function (e) {
        if (e.name !== 'TypeError' || own.call(e, 'number') || !unsupportedCall.test(String(e.message)))
            return false;
        define(e, 'message', unsupportedText);
        define(e, 'description', unsupportedText);
        define(e, 'number', hresult(438));
        return true;
    };

    var proto = NativeError.prototype;
    Object.defineProperty(proto, 'number', {
        configurable: true,
        get: function () {
            if (!(this instanceof NativeError) || this[made])
                return undefined;
            if (settle(this))
                return this.number;
            return hresult(codeOf(this));
        },
        set: function (value) { define(this, 'number', value); }
    });
    Object.defineProperty(proto, 'description', {
        configurable: true,
        get: function () {
            if (!(this instanceof NativeError))
                return undefined;
            settle(this);
            return String(this.message);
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
    return [raise, unsupported];
})
)JS";

} // namespace

const char* LanguagePrelude()
{
    return kPrelude;
}

} // namespace jscript
