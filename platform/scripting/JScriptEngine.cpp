/*
 * Runs JScript text in a QJSEngine built for each compile or run. State evaluates the language
 * prelude and then the object prelude in that engine, and publishes ActiveXObject, VBArray and
 * Enumerator as globals. Automation objects reach the script as Proxy objects over a JsDispatch,
 * which resolves each name to a DISPID once, caches it, and invokes it, converting values both
 * ways with JsHost::FromVariant and ToVariant. Compile only parses the text as a function body;
 * Run evaluates it through scriptrun::RunOnScriptThread with a stop callback that interrupts the
 * engine, and maps what happened to an HRESULT and ScriptError fields.
 */
#include "platform/scripting/JScriptEngine.h"

#include "platform/scripting/JScriptLanguage.h"
#include "platform/scripting/JScriptSource.h"
#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/ScriptValues.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QObject>

#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

// The prelude: automation objects are proxies whose members resolve through
// the wrapped object; kinds and method functions are kept per object.
const char* const kPrelude = R"JS(
(function (host, raise, unsupported) {
    // The host objects' methods are taken once: reading a method of a host
    // object makes a new function object each time, which cost a call from
    // the script into the object model 10 us and more.
    var hostCreate = host.create, hostEnumerate = host.enumerate;
    var wrap = function (h) {
        var hkind = h.kind, hget = h.get, hset = h.set, hcall = h.call;
        var kinds = Object.create(null);
        var methods = Object.create(null);
        var kindOf = function (name) {
            var k = kinds[name];
            if (k === undefined)
                kinds[name] = k = hkind(name);
            return k;
        };
        return new Proxy({}, {
            get: function (target, name) {
                if (typeof name !== 'string')
                    return undefined;
                if (name === '__dispatch')
                    return h;
                var k = kindOf(name);
                if (k === 0)
                    unsupported();
                if (k === 1)
                    return hget(name);
                var m = methods[name];
                if (m === undefined) {
                    m = methods[name] = function () {
                        return hcall(name, Array.prototype.slice.call(arguments));
                    };
                }
                return m;
            },
            set: function (target, name, value) {
                if (typeof name !== 'string' || kindOf(name) === 0)
                    unsupported();
                hset(name, value);
                return true;
            },
            has: function (target, name) {
                return typeof name === 'string' && kindOf(name) !== 0;
            }
        });
    };
    var create = function (progId) {
        return wrap(hostCreate(String(progId)));
    };
    var fail = function (code, text) {
        raise('Error', code, text);
    };
    // Arrays the object model hands over are JavaScript arrays; those of more
    // dimensions or another lower bound carry their bounds for VBArray.
    var tag = function (array, bounds) {
        Object.defineProperty(array, '__vbbounds', { value: bounds });
        return array;
    };
    var VBArray = function (a) {
        if (!(this instanceof VBArray))
            return new VBArray(a);
        var bounds = a ? a.__vbbounds : undefined;
        if (!bounds) {
            if (!Array.isArray(a))
                fail(5013, 'VBArray expected');
            bounds = [[0, a.length - 1]];
        }
        this._items = Array.prototype.slice.call(a);
        this._bounds = bounds;
    };
    VBArray.prototype._bound = function (d) {
        if (d === undefined)
            d = 1;
        if (d < 1 || d > this._bounds.length)
            fail(9, 'Subscript out of range');
        return this._bounds[d - 1];
    };
    VBArray.prototype.dimensions = function () { return this._bounds.length; };
    VBArray.prototype.lbound = function (d) { return this._bound(d)[0]; };
    VBArray.prototype.ubound = function (d) { return this._bound(d)[1]; };
    VBArray.prototype.toArray = function () { return this._items.slice(); };
    VBArray.prototype.getItem = function () {
        if (arguments.length !== this._bounds.length)
            fail(9, 'Subscript out of range');
        var index = 0, stride = 1;
        for (var d = 0; d < this._bounds.length; ++d) {
            var b = this._bounds[d], i = Number(arguments[d]);
            if (!(i >= b[0] && i <= b[1]))
                fail(9, 'Subscript out of range');
            index += (Math.floor(i) - b[0]) * stride;
            stride *= b[1] - b[0] + 1;
        }
        return this._items[index];
    };
    // Walks a collection of the object model (or an array) item by item.
    var Enumerator = function (c) {
        if (!(this instanceof Enumerator))
            return new Enumerator(c);
        var items;
        if (c === undefined || c === null)
            items = [];
        else if (Array.isArray(c))
            items = Array.prototype.slice.call(c);
        else if (typeof c === 'object' && c.__dispatch)
            items = hostEnumerate(c.__dispatch);
        if (!Array.isArray(items))
            unsupported();
        this._items = items;
        this._at = 0;
    };
    Enumerator.prototype.atEnd = function () { return this._at >= this._items.length; };
    Enumerator.prototype.item = function () { return this._at < this._items.length ? this._items[this._at] : undefined; };
    Enumerator.prototype.moveFirst = function () { this._at = 0; };
    Enumerator.prototype.moveNext = function () { if (this._at < this._items.length) ++this._at; };
    return [wrap, create, tag, VBArray, Enumerator];
})
)JS";

// JsDispatch keeps a JsHost pointer and is defined before JsHost.
class JsHost;

// Every element of an array in storage order (the first index fastest) and
// each dimension's bounds.
void AllElements(SAFEARRAY* array, std::vector<CComVariant>& out, std::vector<std::pair<LONG, LONG>>& bounds)
{
    // Both outputs are cleared first, so every early return leaves no stale elements from an
    // earlier call.
    out.clear();
    bounds.clear();
    const UINT dims = SafeArrayGetDim(array);
    VARTYPE vt = VT_EMPTY;
    if (!array || dims == 0 || FAILED(SafeArrayGetVartype(array, &vt)))
        return;
    // index starts at every lower bound and advances like an odometer, first dimension fastest:
    // bounds [1,2] by [0,1] give (1,0), (2,0), (1,1), (2,1).
    std::vector<LONG> index(dims);
    size_t total = 1;
    for (UINT d = 0; d < dims; ++d) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, d + 1, &lower);
        SafeArrayGetUBound(array, d + 1, &upper);
        bounds.emplace_back(lower, upper);
        index[d] = lower;
        // A dimension whose upper bound lies below its lower bound counts as 0 elements, which
        // makes total 0, so no element is read.
        total *= size_t(std::max<LONG>(upper - lower + 1, 0));
    }
    // More than 2^24 = 16,777,216 elements gives back no elements, though the bounds are already
    // filled in.
    if (total > (size_t(1) << 24))
        return;
    const UINT size = SafeArrayGetElemsize(array);
    for (size_t n = 0; n < total; ++n) {
        void* element = nullptr;
        // An element whose address can't be had becomes VT_EMPTY, which keeps later elements at
        // their positions.
        if (SUCCEEDED(SafeArrayPtrOfIndex(array, index.data(), &element)) && element)
            out.push_back(ArrayElementValue(vt, size, element));
        else
            out.emplace_back();
        for (UINT d = 0; d < dims; ++d) {
            if (++index[d] <= bounds[d].second)
                break;
            index[d] = bounds[d].first;
        }
    }
}

// One automation object as the prelude's proxies see it.
class JsDispatch : public QObject {
    Q_OBJECT
public:
    // m_Object is a CComPtr, so the object keeps a reference to the automation object for its
    // whole life.
    JsDispatch(IDispatch* object, JsHost* host) : m_Object(object), m_Host(host) {}
    IDispatch* Object() const { return m_Object; }

    // 0 no such member, 1 property, 2 method or of unknown kind.
    Q_INVOKABLE int kind(const QString& name);
    Q_INVOKABLE QJSValue get(const QString& name);
    Q_INVOKABLE void set(const QString& name, const QJSValue& value);
    // args is the JavaScript array that the prelude's method function builds from its arguments.
    Q_INVOKABLE QJSValue call(const QString& name, const QJSValue& args);

private:
    // One resolved name: its DISPID, whether it is a property, and the parameter signature that
    // chooses how call invokes it.
    struct Member {
        DISPID dispid;
        MemberKind kind;
        MemberSignature signature;
    };
    const Member* Resolve(const QString& name);
    QJSValue Fail(const QString& what, HRESULT hr, const QString& description);

    CComPtr<IDispatch> m_Object;
    JsHost* m_Host;
    // Only names that resolve are cached, so an unknown name is looked up again each time. Resolve
    // returns pointers into this map; unordered_map keeps element addresses across inserts, so
    // earlier pointers stay valid.
    std::unordered_map<QString, Member> m_Members;
};

class JsHost : public QObject {
    Q_OBJECT
public:
    // Declared first, so it is built before and destroyed after the QJSValues below, which all
    // belong to it.
    QJSEngine engine;
    QJSValue wrap;
    QJSValue tag;
    // The third function the language prelude returns; Run calls it with a failed run's error
    // value before reading it.
    QJSValue settle;

    // Throws an Error with the language's number (the HRESULT) and description.
    void Throw(const QString& message, HRESULT hr)
    {
        QJSValue error = engine.newErrorObject(QJSValue::GenericError, message);
        // The HRESULT is stored as a signed 32-bit number: 0x800A01AD reads as -2146827859 in the
        // script.
        error.setProperty(QStringLiteral("number"), double(qint32(hr)));
        error.setProperty(QStringLiteral("description"), message);
        engine.throwError(error);
    }

    // Returns the bare JsDispatch; the prelude's create wraps it in a proxy. On failure the error
    // is thrown into the script and the empty return value goes unused.
    Q_INVOKABLE QJSValue create(const QString& progId)
    {
        CComPtr<IDispatch> object;
        const HRESULT hr = CreateObjectByProgID(progId, &object);
        if (FAILED(hr) || !object) {
            // The language's own error, whatever kept the object from being made.
            Throw(QStringLiteral("Automation server can't create object"), HRESULT(0x800A01AD));
            return {};
        }
        // A parentless QObject passed to newQObject belongs to the JavaScript heap, so the garbage
        // collector deletes it and that releases the automation object.
        return engine.newQObject(new JsDispatch(object, this));
    }

    // The items of a collection (Enumerator); undefined when it has no enumerator.
    Q_INVOKABLE QJSValue enumerate(const QJSValue& dispatch);

    QJSValue FromVariant(const VARIANT& value)
    {
        // VT_BYREF | VT_VARIANT is followed by hand; a null pvarVal gives undefined.
        if (value.vt == (VT_BYREF | VT_VARIANT))
            return value.pvarVal ? FromVariant(*value.pvarVal) : QJSValue();
        if (value.vt & VT_BYREF) {
            CComVariant direct;
            // If VariantCopyInd fails, direct stays VT_EMPTY and the value becomes undefined.
            VariantCopyInd(&direct, &value);
            return FromVariant(direct);
        }
        if (value.vt & VT_ARRAY) {
            std::vector<CComVariant> items;
            std::vector<std::pair<LONG, LONG>> bounds;
            AllElements(value.parray, items, bounds);
            QJSValue array = engine.newArray(uint(items.size()));
            for (size_t i = 0; i < items.size(); ++i)
                array.setProperty(quint32(i), FromVariant(items[i]));
            // Only arrays that VBArray couldn't rebuild from their length are tagged: a
            // one-dimensional array with bounds [1,3] gets __vbbounds [[1,3]], while one starting
            // at 0 gets none and VBArray assumes [[0, length-1]].
            if (bounds.size() > 1 || (bounds.size() == 1 && bounds[0].first != 0)) {
                QJSValue list = engine.newArray(uint(bounds.size()));
                for (size_t d = 0; d < bounds.size(); ++d) {
                    QJSValue pair = engine.newArray(2);
                    pair.setProperty(0, double(bounds[d].first));
                    pair.setProperty(1, double(bounds[d].second));
                    list.setProperty(quint32(d), pair);
                }
                tag.call({array, list});
            }
            return array;
        }
        switch (value.vt) {
        case VT_EMPTY:
            return QJSValue(QJSValue::UndefinedValue);
        case VT_NULL:
            return QJSValue(QJSValue::NullValue);
        case VT_BOOL:
            // Any nonzero boolVal counts as true, not only VARIANT_TRUE.
            return QJSValue(value.boolVal != 0);
        case VT_BSTR:
            return QJSValue(QStringFromBstr(value.bstrVal));
        case VT_DISPATCH:
            if (!value.pdispVal)
                return QJSValue(QJSValue::NullValue);
            // The JsDispatch is wrapped in a proxy, so the script sees the object's members
            // instead of kind, get, set and call.
            return wrap.call({engine.newQObject(new JsDispatch(value.pdispVal, this))});
        // An IUnknown reaches the script only when it also answers IDispatch; otherwise it becomes
        // null.
        case VT_UNKNOWN: {
            CComPtr<IDispatch> dispatch;
            if (value.punkVal)
                value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
            if (!dispatch)
                return QJSValue(QJSValue::NullValue);
            return wrap.call({engine.newQObject(new JsDispatch(dispatch, this))});
        }
        // Other types, such as integers of other widths, dates or currency, become a double when
        // VariantChangeType can make VT_R8; failing that a string; failing both, undefined.
        default: {
            CComVariant number;
            if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8)))
                return QJSValue(number.dblVal);
            CComVariant text;
            if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)))
                return QJSValue(QStringFromBstr(text.bstrVal));
            return QJSValue(QJSValue::UndefinedValue);
        }
        }
    }

    void ToVariant(const QJSValue& value, VARIANT* out, int depth = 0)
    {
        // The output starts as VT_EMPTY, which is also what undefined becomes.
        VariantInit(out);
        if (value.isUndefined())
            return;
        if (value.isNull()) {
            out->vt = VT_NULL;
            return;
        }
        if (value.isBool()) {
            out->vt = VT_BOOL;
            out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        }
        // Whole numbers within LONG's range become VT_I4 and all others VT_R8: 3 gives VT_I4, 3.5
        // VT_R8, and NaN and the infinities VT_R8 because they fail the trunc test or the range
        // test. -0 stays VT_R8 so its sign survives.
        if (value.isNumber()) {
            const double d = value.toNumber();
            if (std::trunc(d) == d && d >= std::numeric_limits<LONG>::min() && d <= std::numeric_limits<LONG>::max()
                && !(d == 0 && std::signbit(d))) {
                out->vt = VT_I4;
                out->lVal = LONG(d);
            } else {
                out->vt = VT_R8;
                out->dblVal = d;
            }
            return;
        }
        if (value.isString()) {
            out->vt = VT_BSTR;
            out->bstrVal = BstrFromQString(value.toString());
            return;
        }
        if (value.isObject()) {
            // Reading __dispatch through a proxy returns the JsDispatch, so a wrapped object goes
            // back out as the same IDispatch; the AddRef gives out its own reference.
            if (auto* dispatch = qobject_cast<JsDispatch*>(value.property(QStringLiteral("__dispatch")).toQObject())) {
                out->vt = VT_DISPATCH;
                out->pdispVal = dispatch->Object();
                out->pdispVal->AddRef();
                return;
            }
            // Arrays become a SAFEARRAY of VARIANT, converted element by element. Beyond 64 levels
            // of nesting an array takes the string path below, so an array that contains itself
            // ends as a string instead of recursing forever.
            if (value.isArray() && depth < 64) {
                const quint32 length = value.property(QStringLiteral("length")).toUInt();
                std::vector<CComVariant> items(length);
                for (quint32 i = 0; i < length; ++i) {
                    items[i].Clear();
                    ToVariant(value.property(i), &items[i], depth + 1);
                }
                out->parray = ArrayFromValues(items);
                // If ArrayFromValues gives no array, the result is VT_EMPTY.
                out->vt = out->parray ? VARTYPE(VT_ARRAY | VT_VARIANT) : VARTYPE(VT_EMPTY);
                return;
            }
        }
        // Everything else, including plain objects and functions, is passed as its JavaScript
        // string form.
        out->vt = VT_BSTR;
        out->bstrVal = BstrFromQString(value.toString());
    }
};

// Cache keys are the exact names, so "Name" and "name" are resolved and cached separately even
// when the object maps both to one DISPID.
const JsDispatch::Member* JsDispatch::Resolve(const QString& name)
{
    auto found = m_Members.find(name);
    if (found != m_Members.end())
        return &found->second;
    DISPID dispid = 0;
    // GetIDsOfNames takes a writable array of wide strings, so the name is copied into a UTF-16
    // buffer that lives until the call is done.
    std::u16string key(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
    LPOLESTR names[] = {key.data()};
    HRESULT hr = S_OK;
    // The lookup is made through scriptrun::OnHost; hr is written inside the lambda and read
    // afterwards.
    scriptrun::OnHost([&] { hr = m_Object->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid); });
    if (FAILED(hr))
        return nullptr;
    Member member{dispid, DispatchMemberKind(m_Object, dispid), DispatchMemberSignature(m_Object, dispid)};
    return &m_Members.emplace(name, std::move(member)).first->second;
}

QJSValue JsDispatch::Fail(const QString& what, HRESULT hr, const QString& description)
{
    // Throws into the script; the undefined return only matters as the result of get and call.
    m_Host->Throw(DescribeFailure(what, hr, description), hr);
    return {};
}

QJSValue JsHost::enumerate(const QJSValue& dispatch)
{
    // The prelude passes c.__dispatch here; anything else, or a collection CollectionItems can't
    // read, gives undefined, which makes the prelude's Enumerator call unsupported.
    auto* object = qobject_cast<JsDispatch*>(dispatch.toQObject());
    std::vector<CComVariant> items;
    if (!object || !CollectionItems(object->Object(), items))
        return QJSValue(QJSValue::UndefinedValue);
    QJSValue array = engine.newArray(uint(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array.setProperty(quint32(i), FromVariant(items[i]));
    return array;
}

int JsDispatch::kind(const QString& name)
{
    const Member* member = Resolve(name);
    if (!member)
        return 0;
    // Every kind other than Property reports 2, so the proxy hands back a function for it instead
    // of reading it.
    return member->kind == MemberKind::Property ? 1 : 2;
}

QJSValue JsDispatch::get(const QString& name)
{
    const Member* member = Resolve(name);
    // The proxy calls get only after kind returned 1, so this branch is reached only through a
    // direct call.
    if (!member)
        return QJSValue(QJSValue::UndefinedValue);
    std::vector<CComVariant> args;
    CComVariant result;
    QString error;
    HRESULT code = S_OK;
    // The thrown number is code, which InvokeMember fills in along with error, not hr itself.
    const HRESULT hr = InvokeMember(m_Object, member->dispid, DISPATCH_PROPERTYGET, args, &result, &error, &code);
    if (FAILED(hr))
        return Fail(QStringLiteral("Reading '%1'").arg(name), code, error);
    return m_Host->FromVariant(result);
}

void JsDispatch::set(const QString& name, const QJSValue& value)
{
    const Member* member = Resolve(name);
    if (!member) {
        Fail(QStringLiteral("Setting '%1'").arg(name), DISP_E_UNKNOWNNAME, QStringLiteral("the object has no such member"));
        return;
    }
    // A property put takes the new value as its single argument.
    std::vector<CComVariant> args(1);
    m_Host->ToVariant(value, &args[0]);
    QString error;
    HRESULT code = S_OK;
    const HRESULT hr = InvokeMember(m_Object, member->dispid, DISPATCH_PROPERTYPUT, args, nullptr, &error, &code);
    if (FAILED(hr))
        Fail(QStringLiteral("Setting '%1'").arg(name), code, error);
}

QJSValue JsDispatch::call(const QString& name, const QJSValue& list)
{
    const Member* member = Resolve(name);
    if (!member)
        return Fail(QStringLiteral("Calling '%1'").arg(name), DISP_E_UNKNOWNNAME, {});
    const quint32 count = list.property(QStringLiteral("length")).toUInt();
    std::vector<CComVariant> args(count);
    for (quint32 i = 0; i < count; ++i) {
        args[i].Clear();
        m_Host->ToVariant(list.property(i), &args[i]);
    }
    CComVariant result;
    QString error;
    if (!member->signature.HasPointers()) {
        HRESULT code = S_OK;
        // Invoking as method or property get also lets a parameterized property be called like a
        // method.
        const HRESULT hr = InvokeMember(m_Object, member->dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &result,
                                        &error, &code);
        if (FAILED(hr))
            return Fail(QStringLiteral("Calling '%1'").arg(name), code, error);
        return m_Host->FromVariant(result);
    }
    // JScript has no by-reference arguments. A member without a value of its
    // own returns what it hands back through its pointer parameters: the one
    // value itself, several as an array in parameter order. Arguments for
    // pointer parameters are placeholders and may be left out at the end; an
    // array given for a number pointer sets how many elements come back.
    // A member with a value of its own returns just that value.
    std::vector<CComVariant> handedBack;
    // This path reports hr itself as the thrown number, not a separate code.
    const HRESULT hr = InvokeWithPointers(m_Object, member->dispid, member->signature, args, &result, &handedBack, &error);
    if (FAILED(hr))
        return Fail(QStringLiteral("Calling '%1'").arg(name), hr, error);
    if (member->signature.returnsValue)
        return m_Host->FromVariant(result);
    // Example: with two out-parameters and no value of its own a member gives [first, second];
    // with one, just that value; with none, an empty array.
    if (handedBack.size() == 1)
        return m_Host->FromVariant(handedBack.front());
    QJSValue array = m_Host->engine.newArray(uint(handedBack.size()));
    for (size_t i = 0; i < handedBack.size(); ++i)
        array.setProperty(quint32(i), m_Host->FromVariant(handedBack[i]));
    return array;
}

void TakeError(const QJSValue& value, ScriptError& error)
{
    error.description = value.toString();
    const int line = value.property(QStringLiteral("lineNumber")).toInt();
    error.line = line > 0 ? ULONG(line - 1) : 0;
    error.column = -1;
}

// The preludes' texts, made once for all runs.
struct PreludeTexts {
    QString language = QString::fromUtf8(jscript::LanguagePrelude());
    QString objects = QString::fromUtf8(kPrelude);
    std::vector<std::pair<QString, QString>> parts;

    PreludeTexts()
    {
        for (const auto& [name, text] : jscript::LanguageParts())
            parts.emplace_back(QString::fromLatin1(name), QString::fromUtf8(text));
    }

    // Built once on first use and shared by every State; the language's static rules have it built
    // only once even if engines start on several threads.
    static const PreludeTexts& Get()
    {
        static const PreludeTexts texts;
        return texts;
    }
};

} // namespace

// Order matters: the language prelude runs first with the global object and the named parts, and
// its result supplies element 0 and element 1, which the object prelude takes as raise and
// unsupported, and element 2, kept as settle. The object prelude returns [wrap, create, tag,
// VBArray, Enumerator], and create is published as ActiveXObject.
struct CJScriptEngine::State {
    State()
    {
        const PreludeTexts& texts = PreludeTexts::Get();
        host.engine.installExtensions(QJSEngine::ConsoleExtension);
        QJSValue parts = host.engine.newObject();
        for (const auto& [name, text] : texts.parts)
            parts.setProperty(name, text);
        const QJSValue language = host.engine.evaluate(texts.language);
        const QJSValue errors = language.call({host.engine.globalObject(), parts});
        const QJSValue prelude = host.engine.evaluate(texts.objects);
        // The host goes in as a QObject, so the prelude can call its create and enumerate methods.
        const QJSValue made = prelude.call({host.engine.newQObject(&host), errors.property(0), errors.property(1)});
        host.settle = errors.property(2);
        host.wrap = made.property(0);
        host.tag = made.property(2);
        host.engine.globalObject().setProperty(QStringLiteral("ActiveXObject"), made.property(1));
        host.engine.globalObject().setProperty(QStringLiteral("VBArray"), made.property(3));
        host.engine.globalObject().setProperty(QStringLiteral("Enumerator"), made.property(4));
        // The host object belongs to the state, not to the JavaScript heap.
        QJSEngine::setObjectOwnership(&host, QJSEngine::CppOwnership);
    }
    // Members are built before the constructor body runs, so host is ready when the body uses it.
    JsHost host;
};

namespace {

// The stack of the thread a text runs on.
constexpr size_t kStackBytes = size_t(16) << 20;

} // namespace

CJScriptEngine::CJScriptEngine() = default;
CJScriptEngine::~CJScriptEngine() = default;

// A fresh State for each call means nothing an earlier compile or run defined is visible here.
HRESULT CJScriptEngine::Compile(const QString& text, ScriptError& error)
{
    State state;
    JsHost& host = state.host;
    // The Function constructor parses the text as a function body alone, so
    // nothing of it runs and it can't reach outside that body.
    QJSValue global = host.engine.globalObject();
    // The text goes through a temporary global instead of being spliced into code, so nothing in
    // it can end the surrounding expression; the global is removed before returning.
    global.setProperty(QStringLiteral("__tarvelinSource"), jscript::EngineSource(text));
    QStringList trace;
    const QJSValue compiled =
        host.engine.evaluate(QStringLiteral("new Function(__tarvelinSource)"), QStringLiteral("<script>"), 1, &trace);
    global.deleteProperty(QStringLiteral("__tarvelinSource"));
    // A parse error comes back from evaluate as an Error value and maps to OLESCRIPT_E_SYNTAX with
    // the line TakeError finds.
    if (compiled.isError()) {
        TakeError(compiled, error);
        return OLESCRIPT_E_SYNTAX;
    }
    return S_OK;
}

HRESULT CJScriptEngine::Run(const QString& text, VARIANT* result, ScriptError& error)
{
    // The text runs on a thread of its own with a JavaScript engine made for
    // it there, so that the host can ask whether to stop a long run and stop
    // it (the engine can be interrupted from any thread, never resumed).
    HRESULT hr = S_OK;
    // Guards running and stopAsked, which work reads on the script thread and stop may write from
    // another.
    std::mutex lock;
    QJSEngine* running = nullptr;
    bool stopAsked = false; // a stop that came before the engine was made is not lost
    const QString source = jscript::EngineSource(text);
    auto work = [&] {
        // The State, and with it the QJSEngine, is created on the script thread and destroyed when
        // work returns.
        State state;
        JsHost& host = state.host;
        {
            std::lock_guard guard(lock);
            running = &host.engine;
            // A stop asked for before this point marks the new engine interrupted before evaluate
            // starts.
            if (stopAsked)
                host.engine.setInterrupted(true);
        }
        QStringList trace;
        const QJSValue value = host.engine.evaluate(source, QStringLiteral("<script>"), 1, &trace);
        {
            std::lock_guard guard(lock);
            // Cleared before the State is destroyed at the end of work, so stop can never reach a
            // destroyed engine.
            running = nullptr;
        }
        // Checked first: an interrupted run reports the stop text, not whatever error value
        // evaluate returned.
        if (host.engine.isInterrupted()) {
            error.description = scriptrun::StoppedText();
            hr = DISP_E_EXCEPTION;
        } else if (!trace.isEmpty() || (value.isError() && host.engine.hasError())) {
            host.settle.call({value});
            TakeError(value, error);
            const QString name = value.property(QStringLiteral("name")).toString();
            // A SyntaxError with an empty trace comes from parsing the text and gives
            // OLESCRIPT_E_SYNTAX; one thrown while running, as from eval, has a trace and gives
            // DISP_E_EXCEPTION.
            hr = name == QLatin1String("SyntaxError") && trace.isEmpty() ? OLESCRIPT_E_SYNTAX : DISP_E_EXCEPTION;
        } else {
            // result is written only when the run completes normally; on errors it is left as the
            // caller passed it.
            host.ToVariant(value, result);
        }
    };
    // stop may come before, during or after evaluate: stopAsked covers before, running covers
    // during, and afterwards there is nothing to interrupt.
    auto stop = [&] {
        std::lock_guard guard(lock);
        stopAsked = true;
        if (running)
            running->setInterrupted(true);
    };
    // work and stop capture this function's locals by reference; the script thread gets a 16 MiB
    // stack.
    scriptrun::RunOnScriptThread(work, stop, kStackBytes);
    return hr;
}

#include "JScriptEngine.moc"
