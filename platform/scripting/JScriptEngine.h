#pragma once
// The "JScript" engine over QJSEngine. A script creates automation objects
// with `new ActiveXObject("ProgID")`; their members are read, written and
// called late bound. A method without a value of its own that hands values
// back through pointer parameters returns them (one value itself, several as
// an array); those arguments may be left out at the end or given as
// placeholders, an array sizing a vector. A run's result is the text's completion value. Each
// text runs in a JavaScript engine of its own, on a thread of its own, read
// as JScript reads it (octal literals, conditional compilation;
// JScriptSource.h). Errors, the Error constructor, dates, RegExp's statics,
// number formatting, parseInt and ScriptEngine() are JScript's
// (JScriptLanguage.h); a member an object lacks raises 438, an object that
// can't be made 429.

#include "platform/scripting/ScriptEngine.h"

inline constexpr CLSID CLSID_JScriptEngine = GuidLiteral("2EB9DA38-3B63-46D1-B825-090AD9CB04D1");

class CJScriptEngine : public CScriptEngine, public CComCoClass<CJScriptEngine, &CLSID_JScriptEngine> {
public:
    CJScriptEngine();
    ~CJScriptEngine();

protected:
    QString LanguageName() const override { return QStringLiteral("JScript"); }
    HRESULT Compile(const QString& text, ScriptError& error) override;
    HRESULT Run(const QString& text, VARIANT* result, ScriptError& error) override;

private:
    struct State;
};
