// Runs the compiled trees of a VBScript program.

#include "platform/scripting/VBScriptAst.h"

#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/ScriptValues.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace vbs {

namespace {

// Calls may nest this deep before "Out of stack space".
constexpr int kMaxCallDepth = 1000;
// Calls nested on this thread by all interpreters together: a macro that
// runs macros stacks their calls on one stack.
thread_local int t_CallDepth = 0;
// Calls also stop short of the end of the thread's stack: deep expressions
// in recursive procedures take more stack per call.
void CheckStack()
{
    if (StackNearlyFull())
        Raise(ErrOutOfStack);
}

// ---- arrays ---------------------------------------------------------------------

SAFEARRAY* ArrayOf(const Value& v)
{
    if (v.vt == (VT_ARRAY | VT_VARIANT))
        return v.parray;
    if (v.vt == (VT_BYREF | VT_ARRAY | VT_VARIANT) && v.pparray)
        return *v.pparray;
    return nullptr;
}

// The element the indices name (checked against the bounds).
VARIANT* Element(SAFEARRAY* array, const std::vector<LONG>& indices)
{
    if (!array || indices.size() != SafeArrayGetDim(array))
        Raise(ErrSubscript);
    // SafeArrayPtrOfIndex takes dimension 1 first, as written.
    void* p = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(array, indices.data(), &p)) || !p)
        Raise(ErrSubscript);
    return static_cast<VARIANT*>(p);
}

std::vector<LONG> Indices(Interp& in, ExprList& args)
{
    std::vector<LONG> out;
    out.reserve(args.size());
    Value scratch;
    for (auto& a : args)
        out.push_back(ToLong(a->Peek(in, scratch)));
    return out;
}

// A failed Invoke as the language's error.
[[noreturn]] void RaiseInvoke(HRESULT hr, const QString& name, const QString& description)
{
    switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
        Raise(ErrNoMember, name);
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL:
        Raise(ErrArgCount, name);
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADVARTYPE:
        Raise(ErrTypeMismatch, name);
    case DISP_E_OVERFLOW:
        Raise(ErrOverflow, name);
    default:
        throw VbError{int(hr), description.isEmpty() ? DescribeFailure(QStringLiteral("'%1'").arg(name), hr) : description};
    }
}

// The Err object of one interpreter.
class ErrObjectImpl final : public CScriptDispatch<> {
public:
    explicit ErrObjectImpl(Interp& in) : m_In(in) {}

    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        static const char16_t* const members[] = {u"number", u"description", u"source", u"clear", u"raise",
                                                  u"helpfile", u"helpcontext"};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            const QString name = QString::fromUtf16(names[i]).toLower();
            for (int m = 0; m < 7; ++m)
                if (name == QStringView(members[m]))
                    ids[i] = m == 0 ? DISPID_VALUE : m;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override
    {
        const UINT count = params ? params->cArgs : 0;
        auto arg = [&](UINT i) { return Deref(params->rgvarg[count - 1 - i]); };  // call order
        const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        try {
            switch (id) {
            case DISPID_VALUE:
                if (put) {
                    m_In.errNumber = ToLong(arg(0));
                    if (m_In.errDescription.isEmpty())
                        m_In.errDescription = ErrorText(m_In.errNumber);
                } else if (result) {
                    static_cast<Value*>(result)->SetI4(m_In.errNumber);
                }
                return S_OK;
            case 1:
            case 2:
            case 5: {
                QString& field = id == 1 ? m_In.errDescription : m_In.errSource;
                if (id == 5) {
                    if (result && !put)
                        static_cast<Value*>(result)->SetString(QString());
                    return S_OK;
                }
                if (put)
                    field = ToString(arg(0));
                else if (result)
                    static_cast<Value*>(result)->SetString(field);
                return S_OK;
            }
            case 3:
                m_In.ClearError();
                return S_OK;
            case 4: {
                if (count < 1)
                    return DISP_E_BADPARAMCOUNT;
                const int number = ToLong(arg(0));
                QString description = count >= 3 && arg(2).vt != VT_ERROR ? ToString(arg(2)) : ErrorText(number);
                if (description.isEmpty())
                    description = QStringLiteral("Unknown runtime error");
                VbError error{number, description};
                m_RaiseSource = count >= 2 && arg(1).vt != VT_ERROR ? ToString(arg(1)) : QString();
                m_Pending = error;
                return DISP_E_EXCEPTION;
            }
            case 6:
                if (result && !put)
                    static_cast<Value*>(result)->SetI4(0);
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
            }
        } catch (const VbError&) {
            return DISP_E_TYPEMISMATCH;
        }
    }

    // The error Err.Raise asked for.
    std::optional<VbError> m_Pending;
    QString m_RaiseSource;

private:
    Interp& m_In;
};

} // namespace

// ---- expressions ------------------------------------------------------------------

void UnaryExpr::Eval(Interp& in, Value& out)
{
    Value scratch;
    Unary(op, operand->Peek(in, scratch), out);
}

void BinaryExpr::Eval(Interp& in, Value& out)
{
    Value a, b;
    const Value& x = left->Peek(in, a);
    const Value& y = right->Peek(in, b);
    Binary(op, x, y, out);
}

Value* NameExpr::Slot(Interp& in) const
{
    switch (kind) {
    case Kind::Local: return in.frame->vars[size_t(index)];
    case Kind::Global: return in.globals[size_t(index)];
    case Kind::Field:
        if (!in.frame->me)
            Raise(ErrUndefined, name);
        return &in.frame->me->fields[size_t(index)];
    default: return nullptr;
    }
}

const Value& NameExpr::Peek(Interp& in, Value& scratch)
{
    if (!hasParens) {
        if (Value* slot = Slot(in))
            return *slot;
        if (kind == Kind::Const)
            return constant;
    }
    Eval(in, scratch);
    return scratch;
}

Value* NameExpr::Ref(Interp& in)
{
    return hasParens ? nullptr : Slot(in);
}

void NameExpr::Eval(Interp& in, Value& out)
{
    switch (kind) {
    case Kind::Local:
    case Kind::Global:
    case Kind::Field: {
        Value* slot = Slot(in);
        if (!hasParens) {
            out = *slot;
            return;
        }
        if (SAFEARRAY* array = ArrayOf(*slot)) {
            out.Assign(*Element(array, Indices(in, args)));
            return;
        }
        if (slot->vt == VT_DISPATCH) {
            if (!slot->pdispVal)
                Raise(ErrObjectNotSet, name);
            Value result;
            in.Invoke(slot->pdispVal, DISPID_VALUE, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr,
                      &result);
            out = std::move(result);
            return;
        }
        Raise(ErrTypeMismatch, name);
    }
    case Kind::Const:
        if (hasParens && !args.empty())
            Raise(ErrTypeMismatch, name);
        out = constant;
        return;
    case Kind::ProcCall: {
        Value result;
        in.CallProc(*proc, args, &result, line);
        out = std::move(result);
        return;
    }
    case Kind::MeMember: {
        if (!in.frame->me)
            Raise(ErrUndefined, name);
        Value result;
        in.CallMember(*in.frame->me, index, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr, &result);
        out = std::move(result);
        return;
    }
    case Kind::BuiltinCall: {
        std::vector<Value> values(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            args[i]->Eval(in, values[i]);
        Value result;
        builtin->fn(in, values.data(), int(values.size()), result);
        out = std::move(result);
        return;
    }
    case Kind::Err: {
        IDispatch* err = in.ErrObject();
        if (hasParens && !args.empty())
            Raise(ErrTypeMismatch, name);
        err->AddRef();
        out.SetObject(err);
        return;
    }
    case Kind::Undefined:
    case Kind::Unresolved:
        Raise(ErrUndefined, name);
    }
}

DISPID MemberExpr::Resolve(IDispatch* target)
{
    if (name.isEmpty())
        return DISPID_VALUE;
    if (cachedObject.p == target && cachedId != DISPID_UNKNOWN)
        return cachedId;
    std::u16string key(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
    LPOLESTR names[] = {key.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        Raise(ErrNoMember, name);
    // An instance of the program's classes is not kept alive by the cache:
    // Class_Terminate runs when the program lets it go.
    if (!dynamic_cast<ClassInstance*>(target)) {
        cachedObject = target;
        cachedId = id;
        cachedPointers = -1;
    }
    return id;
}

const MemberSignature* MemberExpr::PointerSignature(IDispatch* target, DISPID id)
{
    if (cachedObject.p != target || cachedId != id)
        return nullptr;
    if (cachedPointers < 0) {
        cachedSignature = DispatchMemberSignature(target, id);
        cachedPointers = cachedSignature.HasPointers() ? 1 : 0;
    }
    return cachedPointers ? &cachedSignature : nullptr;
}

void MemberExpr::Eval(Interp& in, Value& out)
{
    Value scratch;
    const Value& target = object->Peek(in, scratch);
    if (name.isEmpty()) {
        if (SAFEARRAY* array = ArrayOf(target)) {
            out.Assign(*Element(array, Indices(in, args)));
            return;
        }
    }
    if (target.vt != VT_DISPATCH)
        Raise(ErrObjectRequired, name);
    if (!target.pdispVal)
        Raise(ErrObjectNotSet, name);
    CComPtr<IDispatch> keep(target.pdispVal);  // the target may be a temporary that a call replaces
    const DISPID id = Resolve(keep);
    Value result;
    if (const MemberSignature* signature = args.empty() ? nullptr : PointerSignature(keep, id))
        in.InvokeWithPointerArgs(keep, id, name, *signature, args, &result);
    else
        in.Invoke(keep, id, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr, &result);
    out = std::move(result);
}

// ---- statements --------------------------------------------------------------------

Flow AssignStmt::Exec(Interp& in)
{
    in.currentLine = line;
    if (auto* n = dynamic_cast<NameExpr*>(target.get())) {
        if (n->kind == NameExpr::Kind::Const)
            Raise(ErrIllegalAssign, n->name);
        if (n->kind == NameExpr::Kind::Undefined || n->kind == NameExpr::Kind::Unresolved)
            Raise(ErrUndefined, n->name);
        if (n->kind == NameExpr::Kind::ProcCall || n->kind == NameExpr::Kind::BuiltinCall
            || n->kind == NameExpr::Kind::Err)
            Raise(ErrIllegalAssign, n->name);
        Value v;
        value->Eval(in, v);
        if (n->kind == NameExpr::Kind::MeMember) {
            if (!in.frame->me)
                Raise(ErrUndefined, n->name);
            if (isSet && !v.IsObject())
                Raise(ErrObjectRequired, n->name);
            in.CallMember(*in.frame->me, n->index, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, n->args, &v,
                          nullptr);
            return Flow::Normal;
        }
        if (isSet) {
            if (!v.IsObject())
                Raise(ErrObjectRequired, n->name);
        } else if (v.IsObject()) {
            // Without Set an object gives its default value.
            Value plain;
            Unary(UnOp::Plus, v, plain);
            v = std::move(plain);
        }
        Value* slot = n->Slot(in);
        if (!n->hasParens) {
            *slot = std::move(v);
            return Flow::Normal;
        }
        if (SAFEARRAY* array = ArrayOf(*slot)) {
            VARIANT* element = Element(array, Indices(in, n->args));
            static_cast<Value*>(element)->Assign(v);
            return Flow::Normal;
        }
        if (slot->vt == VT_DISPATCH && slot->pdispVal) {
            in.Invoke(slot->pdispVal, DISPID_VALUE, n->name, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT,
                      n->args, &v, nullptr);
            return Flow::Normal;
        }
        Raise(ErrTypeMismatch, n->name);
    }
    auto* m = static_cast<MemberExpr*>(target.get());
    Value scratch;
    const Value& object = m->object->Peek(in, scratch);
    Value v;
    value->Eval(in, v);
    if (isSet && !v.IsObject())
        Raise(ErrObjectRequired, m->name);
    if (m->name.isEmpty()) {
        if (SAFEARRAY* array = ArrayOf(object)) {
            static_cast<Value*>(Element(array, Indices(in, m->args)))->Assign(v);
            return Flow::Normal;
        }
    }
    if (object.vt != VT_DISPATCH)
        Raise(ErrObjectRequired, m->name);
    if (!object.pdispVal)
        Raise(ErrObjectNotSet, m->name);
    CComPtr<IDispatch> keep(object.pdispVal);
    const DISPID id = m->Resolve(keep);
    in.Invoke(keep, id, m->name, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, m->args, &v, nullptr);
    return Flow::Normal;
}

Flow CallStmt::Exec(Interp& in)
{
    in.currentLine = line;
    if (auto* n = dynamic_cast<NameExpr*>(call.get())) {
        if (n->kind == NameExpr::Kind::ProcCall) {
            in.CallProc(*n->proc, n->args, nullptr, line);
            return Flow::Normal;
        }
        if (n->kind == NameExpr::Kind::MeMember) {
            if (!in.frame->me)
                Raise(ErrUndefined, n->name);
            Value ignored;
            in.CallMember(*in.frame->me, n->index, DISPATCH_METHOD, n->args, nullptr, &ignored);
            return Flow::Normal;
        }
        if (n->kind == NameExpr::Kind::Local || n->kind == NameExpr::Kind::Global || n->kind == NameExpr::Kind::Field) {
            Value* slot = n->Slot(in);
            if (slot->vt == VT_DISPATCH && slot->pdispVal) {
                Value ignored;
                in.Invoke(slot->pdispVal, DISPID_VALUE, n->name, DISPATCH_METHOD, n->args, nullptr, &ignored);
                return Flow::Normal;
            }
            Raise(ErrTypeMismatch, n->name);
        }
    }
    Value ignored;
    call->Eval(in, ignored);
    return Flow::Normal;
}

Flow IfStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value scratch;
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (IsTrue(conditions[i]->Peek(in, scratch)))
            return in.ExecBlock(blocks[i]);
    }
    return in.ExecBlock(elseBlock);
}

Flow SelectStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value value;
    test->Eval(in, value);
    Value scratch, equal;
    for (size_t i = 0; i < cases.size(); ++i) {
        for (auto& candidate : cases[i]) {
            Binary(BinOp::Eq, value, candidate->Peek(in, scratch), equal);
            if (equal.vt == VT_BOOL && equal.boolVal)
                return in.ExecBlock(blocks[i]);
        }
    }
    return in.ExecBlock(elseBlock);
}

Flow ForStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value start, end, stepValue;
    from->Eval(in, start);
    to->Eval(in, end);
    if (step)
        step->Eval(in, stepValue);
    else
        stepValue.SetI2(1);
    if (start.IsObject() || end.IsObject() || stepValue.IsObject() || start.IsArray() || end.IsArray())
        Raise(ErrTypeMismatch);
    Value* var = counter->Slot(in);
    if (!var)
        Raise(counter->kind == NameExpr::Kind::Const ? ErrIllegalAssign : ErrUndefined, counter->name);
    const bool negative = ToDouble(stepValue) < 0;
    *var = start;
    Value next;
    for (;;) {
        var = counter->Slot(in);
        int c = 0;
        if (!Compare(*var, end, c))
            Raise(ErrInvalidNull);
        if (negative ? c < 0 : c > 0)
            break;
        const Flow f = in.ExecBlock(body);
        if (f == Flow::ExitFor)
            break;
        if (f == Flow::ExitProc || f == Flow::ExitDo)
            return f;
        var = counter->Slot(in);
        Binary(BinOp::Add, *var, stepValue, next);
        std::swap(static_cast<VARIANT&>(*var), static_cast<VARIANT&>(next));
    }
    return Flow::Normal;
}


Flow ForEachStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value collection;
    group->Eval(in, collection);
    auto assign = [&](const VARIANT& item) {
        Value* var = element->Slot(in);
        if (!var)
            Raise(ErrUndefined, element->name);
        var->Assign(item);
    };
    if (SAFEARRAY* array = ArrayOf(collection)) {
        // Copies of the elements in storage order; the loop may change the array.
        std::vector<CComVariant> items;
        const UINT dims = SafeArrayGetDim(array);
        if (dims == 1) {
            ArrayElements(array, items);
        } else {
            VARIANT* data = nullptr;
            ULONG total = 1;
            for (UINT d = 0; d < dims; ++d)
                total *= array->rgsabound[d].cElements;
            if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
                for (ULONG i = 0; i < total; ++i)
                    items.emplace_back(data[i]);
                SafeArrayUnaccessData(array);
            }
        }
        for (const CComVariant& item : items) {
            assign(item);
            const Flow f = in.ExecBlock(body);
            if (f == Flow::ExitFor)
                break;
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
    if (collection.vt != VT_DISPATCH)
        Raise(ErrNotCollection);  // a number, a text, Empty, Null
    if (!collection.pdispVal)
        Raise(ErrObjectNotSet);  // Nothing: an object variable that is not set
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Value enumValue;
    HRESULT hr = collection.pdispVal->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                             &none, &enumValue, nullptr, nullptr);
    if (FAILED(hr) || !enumValue.IsObject() || !enumValue.punkVal)
        Raise(ErrNoMember);
    CComPtr<IEnumVARIANT> items;
    if (FAILED(enumValue.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))) || !items)
        Raise(ErrNoMember);
    for (;;) {
        Value item;
        ULONG fetched = 0;
        if (items->Next(1, &item, &fetched) != S_OK || fetched != 1)
            break;
        assign(item);
        const Flow f = in.ExecBlock(body);
        if (f == Flow::ExitFor)
            break;
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Flow LoopStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value scratch;
    auto proceed = [&] {
        const bool value = IsTrue(condition->Peek(in, scratch));
        return until ? !value : value;
    };
    for (;;) {
        if (condition && testFirst && !proceed())
            break;
        const Flow f = in.ExecBlock(body);
        if (f == Flow::ExitDo && !isWhileWend)
            break;
        if (f != Flow::Normal)
            return f;
        if (condition && !testFirst && !proceed())
            break;
    }
    return Flow::Normal;
}

Flow ExitStmt::Exec(Interp& in)
{
    in.currentLine = line;
    if (flow == Flow::ExitProc)
        in.ClearError();
    return flow;
}

Flow DimArrayStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value* var = variable->Slot(in);
    if (!var)
        Raise(ErrUndefined, variable->name);
    std::vector<SAFEARRAYBOUND> dims;
    for (auto& b : bounds) {
        Value v;
        b->Eval(in, v);
        const LONG upper = ToLong(v);
        if (upper < -1)
            Raise(ErrSubscript, variable->name);
        dims.push_back({ULONG(upper + 1), 0});
    }
    if (dims.size() > 60)
        Raise(ErrSubscript, variable->name);
    double total = 1;
    for (const auto& d : dims)
        total *= d.cElements;
    if (total > 64.0 * 1024 * 1024)
        throw VbError{7, QStringLiteral("Out of memory")};
    SAFEARRAY* made = dims.empty() ? NewUnsizedArray() : SafeArrayCreate(VT_VARIANT, UINT(dims.size()), dims.data());
    if (!made)
        throw VbError{7, QStringLiteral("Out of memory")};
    SAFEARRAY* old = ArrayOf(*var);
    if (redim && old && (old->fFeatures & FADF_FIXEDSIZE)) {
        SafeArrayDestroy(made);
        Raise(ErrFixedArray, variable->name);
    }
    if (fixed)
        made->fFeatures |= FADF_FIXEDSIZE;
    if (preserve && old && !IsUnsized(old)) {
        // Only the last dimension may change; the elements that fit are kept.
        const UINT oldDims = SafeArrayGetDim(old);
        if (oldDims != dims.size()) {
            SafeArrayDestroy(made);
            Raise(ErrSubscript, variable->name);
        }
        std::vector<LONG> index(oldDims, 0);
        std::vector<LONG> upper(oldDims, 0);
        for (UINT d = 0; d < oldDims; ++d) {
            LONG oldUpper = -1;
            SafeArrayGetUBound(old, d + 1, &oldUpper);
            upper[d] = std::min<LONG>(oldUpper, LONG(dims[d].cElements) - 1);
            if (d + 1 < oldDims && oldUpper != LONG(dims[d].cElements) - 1) {
                SafeArrayDestroy(made);
                Raise(ErrSubscript, variable->name);
            }
        }
        bool any = true;
        for (UINT d = 0; d < oldDims; ++d)
            any = any && upper[d] >= 0;
        while (any) {
            void* from = nullptr;
            void* to = nullptr;
            if (SUCCEEDED(SafeArrayPtrOfIndex(old, index.data(), &from))
                && SUCCEEDED(SafeArrayPtrOfIndex(made, index.data(), &to)))
                VariantCopy(static_cast<VARIANT*>(to), static_cast<VARIANT*>(from));
            UINT d = 0;
            for (; d < oldDims; ++d) {
                if (++index[d] <= upper[d])
                    break;
                index[d] = 0;
            }
            if (d == oldDims)
                break;
        }
    }
    var->Clear();
    var->vt = VT_ARRAY | VT_VARIANT;
    var->parray = made;
    return Flow::Normal;
}

Flow OnErrorStmt::Exec(Interp& in)
{
    in.currentLine = line;
    in.frame->resumeNext = resumeNext;
    in.ClearError();
    return Flow::Normal;
}

Flow EraseStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value* var = variable->Slot(in);
    SAFEARRAY* array = var ? ArrayOf(*var) : nullptr;
    if (!array)
        Raise(ErrTypeMismatch, variable->name);
    if (array->fFeatures & FADF_FIXEDSIZE) {
        // A fixed array keeps its size; its elements become Empty.
        VARIANT* data = nullptr;
        ULONG total = 1;
        for (UINT d = 0; d < SafeArrayGetDim(array); ++d)
            total *= array->rgsabound[d].cElements;
        if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
            for (ULONG i = 0; i < total; ++i)
                static_cast<Value*>(&data[i])->Clear();
            SafeArrayUnaccessData(array);
        }
        return Flow::Normal;
    }
    var->Clear();
    var->vt = VT_ARRAY | VT_VARIANT;
    var->parray = NewUnsizedArray();
    return Flow::Normal;
}

Flow WithStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value* slot = holder->Slot(in);
    Value v;
    object->Eval(in, v);
    if (!v.IsObject())
        Raise(ErrObjectRequired);
    *slot = std::move(v);
    struct Release {
        Value* slot;
        ~Release() { slot->Clear(); }
    } release{slot};
    return in.ExecBlock(body);
}

Flow ExecuteStmt::Exec(Interp& in)
{
    in.currentLine = line;
    Value v;
    text->Eval(in, v);
    in.RunText(v.IsNull() ? QString() : ToString(v), global, false, nullptr);
    return Flow::Normal;
}

void NewExpr::Eval(Interp& in, Value& out)
{
    ClassDef* made = cls ? cls : in.env.classes.value(className.toLower());
    if (made) {
        out.SetObject(in.NewInstance(*made));
        return;
    }
    if (className.compare(QLatin1String("RegExp"), Qt::CaseInsensitive) != 0)
        throw VbError{506, QStringLiteral("Class not defined: '%1'").arg(className)};
    out.SetObject(NewRegExp());
}

void MeExpr::Eval(Interp& in, Value& out)
{
    ClassInstance* me = in.frame ? in.frame->me : nullptr;
    if (!me)
        Raise(ErrObjectRequired, QStringLiteral("Me"));
    me->AddRef();
    out.SetObject(me);
}

// ---- the interpreter ------------------------------------------------------------------

Interp::Interp(Program& p) : program(p), env(p.env), alive(std::make_shared<Interp*>(this))
{
    GrowGlobals();
    NoteImplicit(p);
}

void Interp::NoteImplicit(Program& p)
{
    for (NameExpr* n : p.implicitNames)
        implicitUses[n->name.toLower()].push_back(n);
}

Interp::~Interp()
{
    // Objects held by variables are released (their Class_Terminate run)
    // before the error object and the compiled texts go.
    ReleaseGlobals();
    *alive = nullptr;
}

void Interp::ReleaseGlobals()
{
    for (Value* v : globals)
        v->Clear();
}

void Interp::GrowGlobals()
{
    const size_t want = size_t(env.globalCount);
    if (globals.size() >= want)
        return;
    const size_t count = want - globals.size();
    globalStore.emplace_back(new Value[count]);
    for (size_t i = 0; i < count; ++i)
        globals.push_back(&globalStore.back()[i]);
}

IDispatch* Interp::NewInstance(ClassDef& cls)
{
    CComPtr<IDispatch> made;
    auto* instance = new ClassInstance(*this, cls);
    made.p = instance;  // takes the first reference
    for (auto& [field, bounds] : cls.fieldArrays) {
        std::vector<SAFEARRAYBOUND> dims;
        Frame* saved = frame;
        for (auto& b : bounds) {
            Value v;
            b->Eval(*this, v);
            const LONG upper = ToLong(v);
            if (upper < -1)
                Raise(ErrSubscript);
            dims.push_back({ULONG(upper + 1), 0});
        }
        frame = saved;
        SAFEARRAY* array = dims.empty() ? NewUnsizedArray()
                                        : SafeArrayCreate(VT_VARIANT, UINT(dims.size()), dims.data());
        if (!array)
            throw VbError{7, QStringLiteral("Out of memory")};
        if (!dims.empty())
            array->fFeatures |= FADF_FIXEDSIZE;
        Value& slot = instance->fields[size_t(field)];
        slot.Clear();
        slot.vt = VT_ARRAY | VT_VARIANT;
        slot.parray = array;
    }
    if (cls.initialize) {
        ExprList none;
        CallProc(*cls.initialize, none, nullptr, currentLine, instance);
    }
    return made.Detach();
}

void Interp::CallMember(ClassInstance& instance, int index, WORD flags, ExprList& args, Value* value, Value* result)
{
    ClassMember& member = instance.cls.members[size_t(index)];
    CComPtr<IDispatch> keep(&instance);  // the call may drop the caller's reference
    if (member.field >= 0) {
        Value& slot = instance.fields[size_t(member.field)];
        if (value) {
            if (args.empty()) {
                slot = *value;
                return;
            }
            if (SAFEARRAY* array = ArrayOf(slot)) {
                static_cast<Value*>(Element(array, Indices(*this, args)))->Assign(*value);
                return;
            }
            Raise(ErrTypeMismatch, member.name);
        }
        if (args.empty()) {
            if (result)
                *result = slot;
            return;
        }
        if (SAFEARRAY* array = ArrayOf(slot)) {
            if (result)
                result->Assign(*Element(array, Indices(*this, args)));
            return;
        }
        if (slot.vt == VT_DISPATCH && slot.pdispVal) {
            Invoke(slot.pdispVal, DISPID_VALUE, member.name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr,
                   result);
            return;
        }
        Raise(ErrTypeMismatch, member.name);
    }
    if (value) {
        Proc* proc = (flags & DISPATCH_PROPERTYPUTREF) ? (member.set ? member.set : member.let)
                                                        : (member.let ? member.let : member.set);
        if (!proc)
            Raise(ErrNoMember, member.name);
        ArgExpr valueArg;
        valueArg.arg = value;
        std::vector<Expr*> all;
        for (auto& a : args)
            all.push_back(a.get());
        all.push_back(&valueArg);
        CallProc(*proc, all.data(), all.size(), nullptr, currentLine, &instance);
        return;
    }
    Proc* proc = member.method ? member.method : member.get;
    if (!proc)
        Raise(ErrNoMember, member.name);
    CallProc(*proc, args, result, currentLine, &instance);
}

void Interp::RunText(const QString& text, bool global, bool expression, Value* result)
{
    if (depth >= kMaxCallDepth)
        Raise(ErrOutOfStack);
    CheckStack();
    Frame* caller = frame;
    Frame* scope = !global && caller && caller->proc ? caller : nullptr;
    std::unique_ptr<Program> owned = CompileText(text, env, scope, expression);
    Program* compiled = owned.get();
    GrowGlobals();
    // What the text defined stays; a text that defined nothing goes.
    if (!compiled->procs.empty() || !compiled->classes.empty()) {
        NoteImplicit(*compiled);
        // Names used before as variables of nothing now call the procedures defined.
        for (auto& proc : compiled->procs) {
            if (proc->owner)
                continue;
            auto it = implicitUses.find(proc->name.toLower());
            if (it == implicitUses.end())
                continue;
            for (NameExpr* n : it.value()) {
                n->kind = NameExpr::Kind::ProcCall;
                n->proc = proc.get();
            }
            implicitUses.erase(it);
        }
        texts.push_back(std::move(owned));
    }
    Frame own;
    Frame* runIn = &own;
    if (scope) {
        // Variables the text declared join the procedure's frame.
        while (int(scope->vars.size()) < compiled->localCount) {
            scope->extra.push_back(std::make_unique<Value>());
            scope->vars.push_back(scope->extra.back().get());
        }
        for (auto it = compiled->localNames.begin(); it != compiled->localNames.end(); ++it)
            if (it.value() >= scope->proc->slotCount)
                scope->extraNames.insert(it.key(), it.value());
        runIn = scope;
    }
    const bool resumeNext = runIn->resumeNext;
    runIn->resumeNext = false;
    frame = runIn;
    ++depth;
    struct Restore {
        Interp& in;
        Frame* caller;
        Frame* ran;
        bool resumeNext;
        int line;
        ~Restore()
        {
            --in.depth;
            ran->resumeNext = resumeNext;
            in.frame = caller;
            in.currentLine = line;
        }
    } restore{*this, caller, runIn, resumeNext, currentLine};
    if (expression) {
        Value v;
        compiled->expression->Eval(*this, v);
        if (result)
            *result = std::move(v);
    } else {
        ExecBlock(compiled->body);
    }

}

IDispatch* Interp::ErrObject()
{
    if (!errObject) {
        auto* object = new ErrObjectImpl(*this);
        errObject.p = object;  // takes the initial reference
    }
    return errObject;
}

void Interp::SetError(const VbError& error)
{
    errNumber = error.number;
    errDescription = error.description;
    errSource = error.source.isEmpty() ? QStringLiteral("VBScript runtime error") : error.source;
}

void Interp::ClearError()
{
    errNumber = 0;
    errDescription.clear();
    errSource.clear();
}

Flow Interp::ExecBlock(const Block& block)
{
    if (stopPending || scriptrun::AskToStopWhenDue()) {
        stopPending = true;  // a Class_Terminate running while the run ends is stopped at once
        throw scriptrun::Stopped{};
    }
    for (const StmtPtr& s : block) {
        if (stopPending)
            throw scriptrun::Stopped{};
        if (!frame->resumeNext) {
            const Flow f = s->Exec(*this);
            if (f != Flow::Normal)
                return f;
            continue;
        }
        try {
            const Flow f = s->Exec(*this);
            if (f != Flow::Normal)
                return f;
        } catch (const VbError& e) {
            SetError(e);
        }
    }
    return Flow::Normal;
}

void Interp::Run()
{
    Frame top;
    frame = &top;
    topFrame = &top;
    struct Restore {
        Interp& in;
        ~Restore() { in.frame = in.topFrame = nullptr; }
    } restore{*this};
    ExecBlock(program.body);
    if (stopPending)
        throw scriptrun::Stopped{};
}

void Interp::CallProc(Proc& proc, ExprList& args, Value* result, int line, ClassInstance* me)
{
    Expr* list[16];
    if (args.size() <= 16) {
        for (size_t i = 0; i < args.size(); ++i)
            list[i] = args[i].get();
        CallProc(proc, list, args.size(), result, line, me);
        return;
    }
    std::vector<Expr*> all;
    for (auto& a : args)
        all.push_back(a.get());
    CallProc(proc, all.data(), all.size(), result, line, me);
}

void Interp::CallProc(Proc& proc, Expr* const* args, size_t count, Value* result, int line, ClassInstance* me)
{
    if (count != proc.params.size())
        Raise(ErrArgCount, proc.name);
    if (depth >= kMaxCallDepth || t_CallDepth >= kMaxCallDepth)
        Raise(ErrOutOfStack);
    CheckStack();
    Frame callee;
    callee.proc = &proc;
    callee.me = me;
    callee.storage.resize(size_t(proc.slotCount));
    callee.vars.resize(size_t(proc.slotCount));
    for (size_t i = 0; i < callee.vars.size(); ++i)
        callee.vars[i] = &callee.storage[i];
    for (size_t i = 0; i < count; ++i) {
        const size_t slot = i + 1;
        if (dynamic_cast<MissingExpr*>(args[i]))
            Raise(ErrArgCount, proc.name);
        Value* ref = proc.params[i].byRef ? args[i]->Ref(*this) : nullptr;
        if (ref)
            callee.vars[slot] = ref;
        else
            args[i]->Eval(*this, callee.storage[slot]);
    }
    Frame* caller = frame;
    frame = &callee;
    ++depth;
    ++t_CallDepth;
    struct Restore {
        Interp& in;
        Frame* caller;
        int line;
        ~Restore()
        {
            --in.depth;
            --t_CallDepth;
            in.frame = caller;
            in.currentLine = line;
        }
    } restore{*this, caller, line};
    ExecBlock(proc.body);
    if (result)
        *result = std::move(callee.storage[0]);
}

void Interp::Invoke(IDispatch* object, DISPID id, const QString& name, WORD flags, ExprList& args, Value* value,
                    Value* result)
{
    // Arguments right to left; variables go by reference so members can hand values back.
    const size_t count = args.size() + (value ? 1 : 0);
    std::vector<Value> temps(count);
    std::vector<VARIANT> params(count);
    for (size_t i = 0; i < args.size(); ++i) {
        VARIANT& p = params[count - 1 - i];
        if (Value* ref = args[i]->Ref(*this); ref && !ref->IsArray()) {
            VariantInit(&p);
            p.vt = VT_BYREF | VT_VARIANT;
            p.pvarVal = ref;
        } else {
            args[i]->Eval(*this, temps[i]);
            std::memcpy(&p, static_cast<VARIANT*>(&temps[i]), sizeof(VARIANT));
        }
    }
    DISPID named = DISPID_PROPERTYPUT;
    if (value)
        std::memcpy(&params[0], static_cast<VARIANT*>(value), sizeof(VARIANT));
    DISPPARAMS dp{count ? params.data() : nullptr, value ? &named : nullptr, UINT(count), value ? 1u : 0u};
    EXCEPINFO info{};
    UINT argErr = 0;
    Value out;
    ObjectError().error.reset();
    HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &dp, result ? &out : nullptr, &info, &argErr);
    if (hr == DISP_E_MEMBERNOTFOUND && (flags & DISPATCH_PROPERTYPUTREF))
        hr = object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, &info, &argErr);
    if (hr == DISP_E_BADPARAMCOUNT && !args.empty() && !value && (flags & DISPATCH_PROPERTYGET) && result
        && id != DISPID_VALUE) {
        // "obj.List(1)" where List takes no arguments: the arguments go to the value List gives.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        ExprList none;
        Value inner;
        Invoke(object, id, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, none, nullptr, &inner);
        if (SAFEARRAY* array = ArrayOf(inner)) {
            result->Assign(*Element(array, Indices(*this, args)));
            return;
        }
        if (inner.vt != VT_DISPATCH || !inner.pdispVal)
            Raise(ErrArgCount, name);
        Invoke(inner.pdispVal, DISPID_VALUE, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr, result);
        return;
    }
    if (FAILED(hr)) {
        QString description = QStringFromBstr(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        if (ObjectError().error) {
            // An object of this interpreter failed: its error goes on as it was.
            VbError raised = *ObjectError().error;
            ObjectError().error.reset();
            throw raised;
        }
        if (object == errObject.p) {
            auto* err = static_cast<ErrObjectImpl*>(object);
            if (err->m_Pending) {
                VbError raised = *err->m_Pending;
                err->m_Pending.reset();
                raised.source = err->m_RaiseSource;
                throw raised;
            }
        }
        RaiseInvoke(hr == DISP_E_EXCEPTION && info.scode ? info.scode : hr, name, description);
    }
    if (result) {
        if (out.vt & VT_BYREF)
            *result = Deref(out);
        else
            *result = std::move(out);
    }
}

void Interp::InvokeWithPointerArgs(IDispatch* object, DISPID id, const QString& name, const MemberSignature& signature,
                                   ExprList& args, Value* result)
{
    std::vector<CComVariant> values(args.size());
    std::vector<Value*> variables(args.size(), nullptr);
    for (size_t i = 0; i < args.size(); ++i) {
        if (dynamic_cast<MissingExpr*>(args[i].get()))
            continue;  // a placeholder: the member's storage starts empty
        const bool pointer = i < signature.params.size() && (signature.params[i] & VT_BYREF);
        Value* variable = pointer ? args[i]->Ref(*this) : nullptr;
        Value value;
        if (variable) {
            variables[i] = variable;
            value = Deref(*variable);
        } else {
            args[i]->Eval(*this, value);
        }
        VariantCopy(&values[i], &value);
    }
    CComVariant out;
    std::vector<CComVariant> handedBack;
    QString error;
    HRESULT code = S_OK;
    const HRESULT hr = InvokeWithPointers(object, id, signature, values, result ? &out : nullptr, &handedBack, &error,
                                          &code);
    // What the member wrote reaches the variables even when it fails: a
    // script member hands back its failure text that way.
    size_t slot = 0;  // handedBack holds one value per pointer parameter
    for (size_t i = 0; i < signature.params.size() && slot < handedBack.size(); ++i) {
        if (!(signature.params[i] & VT_BYREF))
            continue;
        const CComVariant& back = handedBack[slot++];
        Value* variable = i < variables.size() ? variables[i] : nullptr;
        if (!variable)
            continue;
        SAFEARRAY* array = ArrayOf(*variable);
        std::vector<CComVariant> elements;
        VARTYPE type = VT_EMPTY;
        if (array && SUCCEEDED(SafeArrayGetVartype(array, &type)) && type == VT_VARIANT && SafeArrayGetDim(array) == 1
            && (back.vt & VT_ARRAY) && ArrayElements(back.parray, elements)) {
            // The array keeps its bounds (a fixed array stays fixed): its elements take the values.
            LONG lower = 0;
            SafeArrayGetLBound(array, 1, &lower);
            for (size_t k = 0; k < elements.size(); ++k) {
                LONG index = lower + LONG(k);
                void* element = nullptr;
                if (SUCCEEDED(SafeArrayPtrOfIndex(array, &index, &element)) && element)
                    static_cast<Value*>(element)->Assign(elements[k]);
            }
        } else {
            variable->Assign(back);
        }
    }
    if (FAILED(hr))
        RaiseInvoke(FAILED(code) ? code : hr, name, error);
    if (result)
        *result = Deref(out);
}

} // namespace vbs
