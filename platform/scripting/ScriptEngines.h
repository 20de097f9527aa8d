#pragma once
// The script engines of this process, found like any engine: by ProgID in
// the classes hive ("Python", "JScript", "VBScript" -> CLSID) and created
// through CoCreateInstance from the process's class table.

#include "platform/com/ComBase.h"

#include <QString>

struct ScriptEngineEntry {
    const char16_t* progId;
    const CLSID* clsid;
    const char16_t* description;
};

// Puts the engines' class objects into the process's class table (once;
// later calls do nothing).
HRESULT RegisterScriptEngineClassObjects();

// Writes (or removes) each engine's ProgID and CLSID keys in the classes hive:
//   <ProgID>\CLSID = {clsid}, CLSID\{clsid} = description, CLSID\{clsid}\ProgID = <ProgID>.
HRESULT UpdateScriptEngineRegistry(bool doRegister);
// One engine's keys alone (tests take one engine away).
HRESULT UpdateScriptEngineRegistry(const QString& progId, bool doRegister);
