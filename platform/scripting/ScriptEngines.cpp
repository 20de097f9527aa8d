#include "platform/scripting/ScriptEngines.h"

#include "platform/com/ComRuntime.h"
#include "platform/registry/RegKey.h"
#include "platform/scripting/JScriptEngine.h"
#include "platform/scripting/PythonEngine.h"
#include "platform/scripting/VBScriptEngine.h"

#include <iterator>
#include <mutex>

namespace {

const ScriptEngineEntry kEngines[] = {
    {u"Python", &CLSID_PythonScriptEngine, u"Python Script Engine"},
    {u"VBScript", &CLSID_VBScriptEngine, u"VB Script Engine"},
    {u"JScript", &CLSID_JScriptEngine, u"JScript Engine"},
};

HRESULT UpdateOne(const ScriptEngineEntry& entry, bool doRegister)
{
    const QString progId = QString::fromUtf16(entry.progId);
    const QString clsid = GuidToString(*entry.clsid);
    if (!doRegister) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, progId);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + clsid);
        return S_OK;
    }
    CRegKey key;
    if (key.Create(HKEY_CLASSES_ROOT, progId + QStringLiteral("\\CLSID")) != ERROR_SUCCESS
        || key.SetStringValue(QString(), clsid) != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    CRegKey cls;
    if (cls.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + clsid) != ERROR_SUCCESS
        || cls.SetStringValue(QString(), QString::fromUtf16(entry.description)) != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    CRegKey name;
    if (name.Create(cls, QStringLiteral("ProgID")) != ERROR_SUCCESS || name.SetStringValue(QString(), progId) != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    return S_OK;
}

} // namespace

HRESULT RegisterScriptEngineClassObjects()
{
    static HRESULT result = S_OK;
    static std::once_flag once;
    std::call_once(once, [] {
        DWORD cookie = 0;
        HRESULT hr = ComRegisterClass<CPythonEngine>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        if (SUCCEEDED(hr))
            hr = ComRegisterClass<CVBScriptEngine>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        if (SUCCEEDED(hr))
            hr = ComRegisterClass<CJScriptEngine>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        result = hr;
    });
    return result;
}

HRESULT UpdateScriptEngineRegistry(bool doRegister)
{
    HRESULT first = S_OK;
    CRegistryBatch batch;
    for (const ScriptEngineEntry& entry : kEngines) {
        const HRESULT hr = UpdateOne(entry, doRegister);
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

HRESULT UpdateScriptEngineRegistry(const QString& progId, bool doRegister)
{
    for (const ScriptEngineEntry& entry : kEngines) {
        if (progId.compare(QString::fromUtf16(entry.progId), Qt::CaseInsensitive) == 0)
            return UpdateOne(entry, doRegister);
    }
    return E_INVALIDARG;
}
