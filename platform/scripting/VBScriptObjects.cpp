// The objects a VBScript program makes for itself: instances of its classes,
// GetRef's procedure references, enumerators for For Each, and the RegExp
// object with its match collections.

#include "platform/scripting/VBScriptAst.h"

#include "platform/scripting/ScriptRun.h"

#include <QRegularExpression>

namespace vbs {

// Each thread has its own PendingError. Fail stores the full VbError here before it returns
// DISP_E_EXCEPTION, so code on the same thread that made the call can read more than the EXCEPINFO
// carries.
PendingError& ObjectError()
{
    thread_local PendingError pending;
    return pending;
}

namespace {

// A failed call as an Invoke result: the error stays pending for this
// interpreter and the exception record tells other callers what happened.
HRESULT Fail(const VbError& e, EXCEPINFO* info)
{
    ObjectError().error = e;
    if (info) {
        *info = EXCEPINFO{};
        // An error that has no source of its own is reported under the generic runtime-error
        // source text.
        info->bstrSource = BstrFromQString(e.source.isEmpty() ? QStringLiteral("VBScript runtime error") : e.source);
        info->bstrDescription = BstrFromQString(e.description);
        // Numbers from 1 to 0xFFFF are placed under the 0x800A0000 prefix, so error 13 becomes
        // 0x800A000D. Zero, negative and larger numbers are taken to be HRESULTs already and pass
        // unchanged.
        info->scode = e.number > 0 && e.number < 0x10000 ? HRESULT(0x800A0000u | unsigned(e.number)) : HRESULT(e.number);
    }
    return DISP_E_EXCEPTION;
}

// Arguments of an Invoke (reversed, the value of a put named) in call order.
struct Arguments {
    // Each entry is an ArgExpr that points at the caller's VARIANT inside params, so the list is
    // only usable while that Invoke is running.
    ExprList list;
    // For a put or putref with at least one argument this is rgvarg[0], the assigned value;
    // otherwise it stays null.
    VARIANT* value = nullptr;

    Arguments(DISPPARAMS* params, WORD flags)
    {
        if (!params)
            return;
        UINT count = params->cArgs;
        UINT first = 0;
        // IDispatch stores arguments last first, and a property put's value sits at index 0. That
        // value is taken out so the list holds only the indexes. With cArgs 3 on a put, value is
        // rgvarg[0] and the list is rgvarg[2], rgvarg[1].
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && count > 0) {
            value = &params->rgvarg[0];
            first = 1;
        }
        // Counting down from cArgs - 1 to first restores left-to-right call order.
        for (UINT i = count; i-- > first;) {
            auto arg = std::make_unique<ArgExpr>();
            arg->arg = &params->rgvarg[i];
            list.push_back(std::move(arg));
        }
    }
};

// IDispatch over a fixed table of member names (DISPID = index + 1, the
// first name also answering DISPID_VALUE when valueMember is set).
class SimpleDispatch : public CScriptDispatch<INamedObject> {
public:
    // valueMember is an index into names, or -1 when the object has no default member.
    SimpleDispatch(std::initializer_list<const char16_t*> names, QString typeName, int valueMember)
        : m_Names(names), m_TypeName(std::move(typeName)), m_ValueMember(valueMember)
    {
    }

    // Each name is found by a linear, case-insensitive scan; "COUNT" on a Collection gives DISPID
    // 2. An unknown name gets DISPID_UNKNOWN and makes the whole call return DISP_E_UNKNOWNNAME,
    // while the other ids are still filled in.
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            const QString name = QString::fromUtf16(names[i]);
            for (size_t m = 0; m < m_Names.size(); ++m)
                if (name.compare(QStringView(m_Names[m]), Qt::CaseInsensitive) == 0)
                    ids[i] = DISPID(m + 1);
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                      UINT*) override
    {
        // With valueMember 0, a Collection's default call becomes Item (DISPID 1). With -1,
        // DISPID_VALUE stays 0 and reaches Call, whose default case answers DISP_E_MEMBERNOTFOUND.
        if (id == DISPID_VALUE && m_ValueMember >= 0)
            id = m_ValueMember + 1;
        const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        std::vector<Value> args;
        const UINT count = params ? params->cArgs : 0;
        // Arguments are dereferenced copies in call order. On a put, rgvarg[0] is skipped here and
        // read separately below as the assigned value.
        for (UINT i = count; i-- > (put ? 1u : 0u);)
            args.push_back(Deref(params->rgvarg[i]));
        Value value;
        if (put) {
            // A put must carry the value it assigns.
            if (count < 1)
                return DISP_E_BADPARAMCOUNT;
            value = Deref(params->rgvarg[0]);
        }
        try {
            Value out;
            // Call either returns a status itself or throws VbError through Raise; a throw becomes
            // DISP_E_EXCEPTION, with the error left pending.
            const HRESULT hr = Call(id, put, args, value, out);
            if (SUCCEEDED(hr) && result) {
                // result is treated as a Value. It is cleared first so whatever it held is
                // released before being overwritten.
                VariantClear(result);
                *static_cast<Value*>(result) = std::move(out);
            }
            return hr;
        } catch (const VbError& e) {
            return Fail(e, info);
        }
    }
    QString TypeName() override { return m_TypeName; }

protected:
    // id: the member's DISPID (or DISPID_NEWENUM); value: what a put assigns.
    virtual HRESULT Call(DISPID id, bool put, std::vector<Value>& args, const Value& value, Value& out) = 0;

private:
    // Pointers to the string literals given to the constructor; a member's DISPID is its position
    // + 1.
    std::vector<const char16_t*> m_Names;
    QString m_TypeName;
    int m_ValueMember;
};

// Item takes exactly one argument, converted with ToLong and used as a zero-based index. With
// three items, 0 to 2 are valid, while 3 or -1 raise ErrInvalidCall. The element is copied into
// out.
void MakeCollectionItem(const std::vector<Value>& items, std::vector<Value>& args, Value& out)
{
    if (args.size() != 1)
        Raise(ErrArgCount);
    const LONG index = ToLong(args[0]);
    if (index < 0 || size_t(index) >= items.size())
        Raise(ErrInvalidCall);
    out = items[size_t(index)];
}

// A read-only list (Matches, SubMatches): Count, Item (the default) and For Each.
class Collection final : public SimpleDispatch {
public:
    // valueMember 0 makes Item the default, so m(0) and m.Item(0) read the same entry.
    Collection(std::vector<Value> items, QString typeName)
        : SimpleDispatch({u"Item", u"Count"}, std::move(typeName), 0), m_Items(std::move(items))
    {
    }

protected:
    HRESULT Call(DISPID id, bool put, std::vector<Value>& args, const Value&, Value& out) override
    {
        if (put)
            return DISP_E_MEMBERNOTFOUND;
        // Count and the enumerator take no arguments; Item checks its own count in
        // MakeCollectionItem.
        if (id != 1 && !args.empty())
            return DISP_E_BADPARAMCOUNT;
        switch (id) {
        case 1:
            MakeCollectionItem(m_Items, args, out);
            return S_OK;
        case 2:
            out.SetI4(LONG(m_Items.size()));
            return S_OK;
        // For Each asks for DISPID_NEWENUM. NewEnumerator takes its vector by value, so the
        // enumerator walks a copy of the items, not m_Items itself.
        case DISPID_NEWENUM:
            out.Clear();
            out.vt = VT_UNKNOWN;
            out.punkVal = NewEnumerator(m_Items);
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Set at construction; nothing in this class changes it afterwards.
    std::vector<Value> m_Items;
};

// One match from RegExp.Execute. Value is the default member, and every member is read-only.
class Match final : public SimpleDispatch {
public:
    Match(QString value, LONG firstIndex, std::vector<Value> subMatches)
        : SimpleDispatch({u"Value", u"FirstIndex", u"Length", u"SubMatches"}, QStringLiteral("IMatch2"), 0),
          m_Value(std::move(value)), m_FirstIndex(firstIndex), m_SubMatches(std::move(subMatches))
    {
    }

protected:
    HRESULT Call(DISPID id, bool put, std::vector<Value>& args, const Value&, Value& out) override
    {
        if (put)
            return DISP_E_MEMBERNOTFOUND;
        if (!args.empty())
            return DISP_E_BADPARAMCOUNT;
        switch (id) {
        case 1: out.SetString(m_Value); return S_OK;
        case 2: out.SetI4(m_FirstIndex); return S_OK;
        // Length is the size of the matched text in UTF-16 code units, measured on the stored
        // copy.
        case 3: out.SetI4(LONG(m_Value.size())); return S_OK;
        // A new ISubMatches collection is built on every read, each with its own copy of the group
        // values.
        case 4: out.SetObject(new Collection(m_SubMatches, QStringLiteral("ISubMatches"))); return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    QString m_Value;
    LONG m_FirstIndex;
    // One entry per capture group of the pattern, in group order.
    std::vector<Value> m_SubMatches;
};

// The language's pattern as a PCRE pattern: "$" without Multiline ends the
// text only, "\uXXXX" names a character and "\/" a slash.
QString TranslatePattern(const QString& pattern, bool multiline)
{
    QString out;
    bool inClass = false;
    // Walks the pattern one character at a time. An escaped pair is copied as a unit, so "\[" or
    // "\$" is never taken as a class start or an end anchor.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar n = pattern[i + 1];
            if (n == u'u' && i + 5 < pattern.size()) {
                bool ok = false;
                const uint code = pattern.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QStringLiteral("\\x{%1}").arg(code, 0, 16);
                    i += 5;
                    continue;
                }
            }
            if (n == u'/') {
                out += u'/';
                ++i;
                continue;
            }
            out += c;
            out += n;
            ++i;
            continue;
        }
        // Inside a bracket class everything up to the first unescaped "]" is copied unchanged, so
        // a "$" there stays a literal dollar.
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += c;
            // A "^" right after "[" negates the class. A "]" right after "[" or "[^" is a literal
            // member and is written escaped for PCRE: "[]a]" becomes "[\]a]".
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^') {
                out += u'^';
                ++i;
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == u']') {
                out += QStringLiteral("\\]");
                ++i;
            }
            continue;
        }
        // PCRE's "$" also matches before a final newline, while "\z" matches only at the very end.
        // With Multiline, "$" is left as it is so MultilineOption makes it match at each line end.
        if (c == u'$' && !multiline) {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

class RegExp final : public SimpleDispatch {
public:
    // DISPIDs run from 1 (Pattern) to 7 (Replace). The -1 gives the object no default member.
    RegExp()
        : SimpleDispatch({u"Pattern", u"IgnoreCase", u"Global", u"Multiline", u"Test", u"Execute", u"Replace"},
                         QStringLiteral("IRegExp2"), -1)
    {
    }

protected:
    HRESULT Call(DISPID id, bool put, std::vector<Value>& args, const Value& value, Value& out) override
    {
        // ids 2, 3 and 4 are the three Boolean properties; flag points at the field the get or put
        // reads or writes.
        bool* flag = id == 2 ? &m_IgnoreCase : id == 3 ? &m_Global : id == 4 ? &m_Multiline : nullptr;
        // Pattern and the flags take no index: a put stores the converted value and a get returns
        // it. The pattern is kept as written and is translated only when it is used.
        if (id == 1 || flag) {
            if (!args.empty())
                return DISP_E_BADPARAMCOUNT;
            if (put) {
                if (flag)
                    *flag = ToBool(value);
                else
                    m_Pattern = ToString(value);
            } else if (flag) {
                out.SetBool(*flag);
            } else {
                out.SetString(m_Pattern);
            }
            return S_OK;
        }
        // Test, Execute and Replace cannot be assigned to.
        if (put)
            return DISP_E_MEMBERNOTFOUND;
        switch (id) {
        case 5: {
            if (args.size() != 1)
                Raise(ErrArgCount);
            // Test only asks for the first match, so Global makes no difference to it.
            out.SetBool(Compiled().match(Text(args[0])).hasMatch());
            return S_OK;
        }
        case 6: {
            if (args.size() != 1)
                Raise(ErrArgCount);
            std::vector<Value> matches;
            const QString text = Text(args[0]);
            ForEachMatch(text, [&](const QRegularExpressionMatch& m) {
                std::vector<Value> groups;
                // Groups run from 1 to the pattern's capture count. A group that took no part
                // (capturedStart below zero) stays Empty instead of becoming an empty string.
                for (int g = 1; g <= Compiled().captureCount(); ++g) {
                    groups.emplace_back();
                    if (m.capturedStart(g) >= 0)
                        groups.back().SetString(m.captured(g));
                }
                matches.emplace_back();
                // FirstIndex is the zero-based position of the match in the searched text.
                matches.back().SetObject(new Match(m.captured(0), LONG(m.capturedStart(0)), std::move(groups)));
            });
            out.SetObject(new Collection(std::move(matches), QStringLiteral("IMatchCollection2")));
            return S_OK;
        }
        case 7: {
            if (args.size() != 2)
                Raise(ErrArgCount);
            const QString text = Text(args[0]);
            const QString with = Text(args[1]);
            QString result;
            // at marks where the text not yet copied begins. Each match appends the gap before it,
            // then the expanded replacement. Pattern "a" with Global on "banana" and "o" gives
            // "bonono"; without Global only the first "a" is replaced, giving "bonana".
            qsizetype at = 0;
            ForEachMatch(text, [&](const QRegularExpressionMatch& m) {
                result += text.mid(at, m.capturedStart(0) - at);
                result += Expand(with, m, text);
                at = m.capturedEnd(0);
            });
            result += text.mid(at);
            out.SetString(result);
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Null becomes an empty string here instead of being passed to ToString.
    static QString Text(const Value& v) { return v.IsNull() ? QString() : ToString(v); }

    // The options and the translated pattern are recomputed on every call, and the cached
    // expression is rebuilt only when either differs. m_Ready forces the first build, when an
    // empty pattern with no options would look the same as the default-constructed expression.
    const QRegularExpression& Compiled()
    {
        QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
        if (m_IgnoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        if (m_Multiline)
            options |= QRegularExpression::MultilineOption;
        const QString pattern = TranslatePattern(m_Pattern, m_Multiline);
        if (m_Compiled.pattern() != pattern || m_Compiled.patternOptions() != options || !m_Ready) {
            m_Compiled = QRegularExpression(pattern, options);
            m_Ready = true;
        }
        // An invalid pattern throws on every use, from Test, Execute and Replace alike; the stored
        // properties stay as they were.
        if (!m_Compiled.isValid())
            throw VbError{5017, QStringLiteral("Syntax error in regular expression")};
        return m_Compiled;
    }

    template <class F>
    void ForEachMatch(const QString& text, F&& f)
    {
        const QRegularExpression& re = Compiled();
        qsizetype from = 0;
        // from may equal text.size(), so an empty match at the very end is still found. Pattern
        // "x*" with Global over "ab" matches empty at 0, 1 and 2, giving three matches; from then
        // reaches 3 and the loop stops.
        while (from <= text.size()) {
            const QRegularExpressionMatch m = re.match(text, from);
            if (!m.hasMatch())
                break;
            f(m);
            if (!m_Global)
                break;
            // An empty match moves on by one character.
            from = m.capturedEnd(0) > m.capturedStart(0) ? m.capturedEnd(0) : m.capturedEnd(0) + 1;
        }
    }

    // The replacement text with $1..$99, $&, $`, $' and $$ filled in.
    QString Expand(const QString& with, const QRegularExpressionMatch& m, const QString& text)
    {
        QString out;
        // This counts the groups of the expression ForEachMatch compiled, which is the one m came
        // from.
        const int groups = m_Compiled.captureCount();
        for (qsizetype i = 0; i < with.size(); ++i) {
            const QChar c = with[i];
            // A "$" as the last character, and any character other than "$", is copied unchanged.
            if (c != u'$' || i + 1 >= with.size()) {
                out += c;
                continue;
            }
            const QChar n = with[i + 1];
            if (n == u'$') {
                out += u'$';
                ++i;
            } else if (n == u'&') {
                out += m.captured(0);
                ++i;
            } else if (n == u'`') {
                out += text.left(m.capturedStart(0));
                ++i;
            } else if (n == u'\'') {
                out += text.mid(m.capturedEnd(0));
                ++i;
            } else if (n.isDigit() && n.unicode() < 128) {
                // A second digit is used only while the two-digit number still names a group. With
                // 3 groups, "$12" is group 1 followed by "2"; with 12 groups it is group 12.
                int number = n.digitValue();
                qsizetype used = 1;
                if (i + 2 < with.size() && with[i + 2].isDigit() && with[i + 2].unicode() < 128
                    && number * 10 + with[i + 2].digitValue() <= groups) {
                    number = number * 10 + with[i + 2].digitValue();
                    used = 2;
                }
                // "$0", or a number above the group count, leaves the "$" as text; the digit is
                // copied on the next pass.
                if (number >= 1 && number <= groups) {
                    out += m.captured(number);
                    i += used;
                } else {
                    out += c;
                }
            } else {
                out += c;
            }
        }
        return out;
    }

    QString m_Pattern;
    bool m_IgnoreCase = false;
    bool m_Global = false;
    bool m_Multiline = false;
    QRegularExpression m_Compiled;
    // False until Compiled has built m_Compiled once.
    bool m_Ready = false;
};

class ProcRef final : public SimpleDispatch {
public:
    // The reference keeps the interpreter's shared alive cell, not the interpreter, and holds the
    // procedure by reference. Its empty name table makes every GetIDsOfNames fail, so it is
    // reached only through DISPID_VALUE.
    ProcRef(Interp& in, Proc& proc) : SimpleDispatch({}, QStringLiteral("Object"), -1), m_Alive(in.alive), m_Proc(proc)
    {
    }

    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                      UINT*) override
    {
        // The cell holds null once the interpreter is gone; a call then returns E_UNEXPECTED
        // instead of running.
        Interp* in = *m_Alive;
        if (!in)
            return E_UNEXPECTED;
        if (id != DISPID_VALUE || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
            return DISP_E_MEMBERNOTFOUND;
        // Arguments stay ArgExpr nodes pointing at the caller's VARIANTs, so CallProc can write
        // through a VT_BYREF|VT_VARIANT argument via ArgExpr::Ref.
        Arguments args(params, flags);
        try {
            Value out;
            // The interpreter's current line is passed on to the procedure call.
            in->CallProc(m_Proc, args.list, &out, in->currentLine);
            if (result) {
                VariantClear(result);
                *static_cast<Value*>(result) = std::move(out);
            }
            return S_OK;
        } catch (const VbError& e) {
            return Fail(e, info);
        }
    }

protected:
    HRESULT Call(DISPID, bool, std::vector<Value>&, const Value&, Value&) override { return DISP_E_MEMBERNOTFOUND; }

private:
    std::shared_ptr<Interp*> m_Alive;
    Proc& m_Proc;
};

} // namespace

IEnumVARIANT* NewEnumerator(std::vector<Value> items)
{
    return new CVariantEnum<Value>(std::move(items));
}

IDispatch* NewProcRef(Interp& in, Proc& proc)
{
    return new ProcRef(in, proc);
}

// Each RegExp starts with an empty pattern and all three flags false.
IDispatch* NewRegExp()
{
    return new RegExp();
}

// ---- instances of the program's classes ----

void ArgExpr::Eval(Interp&, Value& out)
{
    // Reads the caller's argument again, dereferenced, each time the expression is evaluated.
    out = Deref(*arg);
}

Value* ArgExpr::Ref(Interp&)
{
    // Only a VT_BYREF|VT_VARIANT argument with a non-null pointer is a place to write. Any other
    // argument, including by-reference arguments of other types, gives null.
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal)
        return static_cast<Value*>(arg->pvarVal);
    return nullptr;
}

// One slot per field of the class. interp is the shared cell that Release and Invoke read to see
// whether the interpreter still exists.
ClassInstance::ClassInstance(Interp& in, ClassDef& c) : cls(c), fields(size_t(c.fieldCount)), interp(in.alive) {}

STDMETHODIMP_(ULONG) ClassInstance::Release()
{
    // Until the last reference goes, Release only counts down.
    if (m_Ref > 1)
        return --m_Ref;
    // Class_Terminate runs at most once per instance. m_Terminated stays set, so when a reference
    // the procedure kept is released later, the instance is deleted without running it again.
    if (!m_Terminated) {
        m_Terminated = true;
        Interp* in = *interp;
        // With the interpreter gone, or no Class_Terminate, the instance is deleted straight away.
        if (in && cls.terminate) {
            // Class_Terminate runs with the instance still whole; its errors go
            // nowhere, and a stop waits for the run's next safe point: this is
            // reached from destructors, which nothing may leave by an exception.
            try {
                ExprList none;
                in->CallProc(*cls.terminate, none, nullptr, in->currentLine, this);
            } catch (const VbError&) {
            } catch (const scriptrun::Stopped&) {
                in->stopPending = true;
            }
            if (m_Ref > 1)
                return --m_Ref;  // the procedure kept a reference
        }
    }
    m_Ref = 0;
    delete this;
    return 0;
}

STDMETHODIMP ClassInstance::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        // Names are matched by their lower-case form in memberIndex. The DISPID is member index +
        // 1, so DISPID 0 (DISPID_VALUE) stays free for the default member.
        const int index = cls.memberIndex.value(QString::fromUtf16(names[i]).toLower(), -1);
        ids[i] = index >= 0 ? DISPID(index + 1) : DISPID_UNKNOWN;
        if (index < 0)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP ClassInstance::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT*)
{
    Interp* in = *interp;
    if (!in)
        return E_UNEXPECTED;
    // DISPID_VALUE maps to defaultMember, which is negative when the class has none; the range
    // check then answers DISP_E_MEMBERNOTFOUND.
    const int index = id == DISPID_VALUE ? cls.defaultMember : int(id) - 1;
    if (index < 0 || size_t(index) >= cls.members.size())
        return DISP_E_MEMBERNOTFOUND;
    // Private members answer only the instance's own procedures.
    if (!cls.members[size_t(index)].isPublic && !(in->frame && in->frame->me == this))
        return DISP_E_MEMBERNOTFOUND;
    Arguments args(params, flags);
    // A put or putref with no arguments has no value to assign.
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !args.value)
        return DISP_E_BADPARAMCOUNT;
    try {
        Value value;
        // The assigned value is copied and dereferenced. The index arguments stay ArgExpr nodes,
        // and anything that is not a put passes a null value pointer.
        if (args.value)
            value = Deref(*args.value);
        Value out;
        in->CallMember(*this, index, flags, args.list, args.value ? &value : nullptr, &out);
        if (result) {
            VariantClear(result);
            *static_cast<Value*>(result) = std::move(out);
        }
        return S_OK;
    } catch (const VbError& e) {
        return Fail(e, info);
    }
}

QString ClassInstance::TypeName()
{
    // The class name as written in its Class statement.
    return cls.name;
}

} // namespace vbs
