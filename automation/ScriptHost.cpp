#include "automation/ScriptHost.h"

#include "automation/AppScriptSite.h"
#include "platform/com/Com.h"
#include "platform/scripting/ScriptEngines.h"

#include <cerrno>
#include <exception>

namespace {

const char16_t* const kCreateMessage =
    u"Error In Creating %1 Version of %2 Script Engine. HR returns=>%3 And GetLastError() Returns =>%4. Please Make "
    u"Sure that the %5 Version of the %6 Scripting Engine is Installed in Your Machine..";
const char16_t* const kSiteMessage =
    u"Error In Setting Script Site in %1 Version of %2 Script Engine. HR returns=>%3 And GetLastError() Returns "
    u"=>%4.Please Make Sure that the %5 Version of the %6 Scripting Engine is Installed in Your Machine..";
const char16_t* const kParseEngineMessage =
    u"Error In Creating %1 Version of %2 Scripting|Parsing Engine. HR returns=>%3 And GetLastError() Returns "
    u"=>%4.Please Make Sure that the %5 Version of the %6 Scripting|Parsing Engine is Installed in Your Machine..";

// The thread's last error code, as the messages report it.
int LastError()
{
    return errno;
}

QString Hex(HRESULT hr)
{
    return QString::number(quint32(hr), 16);
}

// A message of engine steps 3 to 6.
QString StepMessage(const char16_t* format, const QString& version, const QString& progId, HRESULT hr)
{
    return QString::fromUtf16(format)
        .arg(version, progId, Hex(hr), QString::number(LastError()), version, progId);
}

} // namespace

QString CScriptHost::ProgIdOfType(int scriptType)
{
    switch (scriptType) {
    case PythonScript:
        return QStringLiteral("Python");
    case VBScript:
        return QStringLiteral("VBScript");
    case JavaScript:
        return QStringLiteral("JScript");
    default:
        return {};
    }
}

HRESULT CScriptHost::RunScript(const QString& text, int scriptType, QString& result)
{
    return Run(text, scriptType, result, 1);
}

HRESULT CScriptHost::RunScriptFromDialog(const QString& text, int scriptType, QString& result)
{
    return Run(text, scriptType, result, 0);
}

HRESULT CScriptHost::Run(const QString& text, int scriptType, QString& result, int runFlag)
{
    const QString progId = ProgIdOfType(scriptType);
    if (progId.isEmpty())
        return S_OK;
    try {
        return CreateScriptEngine(text, progId, result, runFlag);
    } catch (const std::exception& e) {
        result = QString::fromLocal8Bit(e.what()).left(255);
        return E_FAIL;
    } catch (...) {
        result.clear();
        return E_FAIL;
    }
}

HRESULT CScriptHost::CreateScriptEngine(const QString& text, const QString& progId, QString& result, int runFlag)
{
    // The engines of this process are installed once; whether one can be
    // found is up to its registration in the classes hive.
    RegisterScriptEngineClassObjects();

    const QString version = QStringLiteral("64 Bit");
    auto* site = new CAppScriptSite;
    CComPtr<IActiveScript> engine;
    CComPtr<IActiveScriptParse> parse;

    auto fail = [&](const char16_t* format, HRESULT hr) {
        result = StepMessage(format, version, progId, hr);
        parse.Release();
        engine.Release();
        site->Release();
        return E_FAIL;
    };

    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        return fail(kCreateMessage, hr);
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IActiveScript, reinterpret_cast<void**>(&engine));
    if (FAILED(hr) || !engine)
        return fail(kCreateMessage, FAILED(hr) ? hr : E_NOINTERFACE);
    hr = engine->SetScriptSite(site);
    if (FAILED(hr))
        return fail(kSiteMessage, hr);
    hr = engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse));
    if (FAILED(hr) || !parse)
        return fail(kParseEngineMessage, FAILED(hr) ? hr : E_NOINTERFACE);

    hr = parse->InitNew();
    if (FAILED(hr)) {
        result = QStringLiteral("Error In Initializing %1 Script Engine..").arg(progId);
        parse.Release();
        engine.Release();
        site->Release();
        return hr;
    }

    const DWORD flags = runFlag ? 0 : (SCRIPTTEXT_ISVISIBLE | SCRIPTTEXT_ISPERSISTENT);
    CComBSTR code(text);
    CComVariant value;
    EXCEPINFO exception{};
    hr = parse->ParseScriptText(code.m_str ? code.m_str : u"", nullptr, nullptr, nullptr, 0, 0, flags, &value,
                                &exception);
    // The exception record is not read; it is only freed.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);

    CComVariant shown;
    result = SUCCEEDED(VariantChangeType(&shown, &value, 0, VT_BSTR)) && shown.vt == VT_BSTR
                 ? QStringFromBstr(shown.bstrVal)
                 : QString();
    HRESULT ret = S_OK;
    if (FAILED(hr)) {
        result = QStringLiteral("Error In %1 Parsing Script. Check the Syntax as well as COM Object Invoked is "
                                "Installed in the Machine.. HR returns=>%2 And GetLastError() Returns =>%3")
                     .arg(progId, Hex(hr), QString::number(LastError()));
        ret = E_FAIL;
    }
    parse.Release();
    engine.Release();
    site->Release();
    value.Clear();
    shown.Clear();
    return ret;
}
