#pragma once
// The server's class table: the 25 automation classes in the order in which
// the program registers their class objects at start-up (and revokes them at
// exit) and runs their registrar scripts, each with its CLSID, ProgIDs,
// default interface, script and, for the two controls, the toolbox bitmap and
// miscellaneous-status bits. Also the server's AppID and its script, and the
// registration of the whole server (every script with the standard
// replacements) into the classes hive.

#include "resources/typelib/Tarvelin.h"

#include "platform/com/ComObject.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace tvtypelib {

// The AppID of the local server.
inline constexpr GUID APPID_Tarvelin = GuidLiteral("BD66AE04-8759-4944-84DA-71C181AEF3C0");

struct ClassEntry {
    const char16_t* name;        // the coclass, e.g. u"MainWindow"
    const CLSID& clsid;
    const IID& iid;              // its default interface
    int scriptId;                // resource id of its registrar script
    const char* script;          // the script as a Qt resource, e.g. ":/registrar/MainWindow.rgs"
    bool control;
    int toolboxBitmap;           // controls: bitmap resource of the toolbox image, else 0
    DWORD miscStatus;            // controls: the %OLEMISC% bits, else 0

    // "Tarvelin.MainWindow.1" and "Tarvelin.MainWindow".
    QString ProgID() const;
    QString VersionIndependentProgID() const;
};

// The 25 classes in class-table order.
std::span<const ClassEntry> ClassTable();
const ClassEntry* FindClassEntry(const CLSID& clsid);

// Registers a class object (the standard class factory over the class's
// creator, e.g. CMainWindow::CreateInstance) for every class of the table
// that `creatorOf` gives a creator for, in table order, with the given
// context and flags (the local server: CLSCTX_LOCAL_SERVER,
// REGCLS_MULTIPLEUSE). The cookies are appended to `cookies`; a failure
// stops there and is returned, the classes registered before it stay.
HRESULT RegisterClassObjects(const std::function<ComCreatorFunc(const ClassEntry&)>& creatorOf, DWORD context,
                             DWORD flags, std::vector<DWORD>& cookies);
// Withdraws the class objects registered above, in the same order, and
// empties `cookies`.
void RevokeClassObjects(std::vector<DWORD>& cookies);

inline constexpr int kAppIdScriptId = 315;
inline constexpr const char* kAppIdScript = ":/registrar/AppID.rgs";

// The server's registration in the classes hive, in this order both ways:
// the AppID script, every class's script (class-table order), the type
// library. Scripts run with %MODULE% = the executable's path in double
// quotes, %MODULE_RAW% = the path itself, %APPID% = the AppID in braces and
// %OLEMISC% = the class's miscellaneous-status bits (the two controls).
// Registering stops at the first failure; unregistering removes what it can.
// S_OK, or the first failure (`error`, when given, tells which step and why).
// The scripts come from the program's compiled-in resources.
HRESULT UpdateServerRegistry(const QString& modulePath, bool doRegister, QString* error = nullptr);

// The steps alone. The AppID script (the module's UpdateRegistryAppId).
HRESULT UpdateAppIdRegistry(bool doRegister, QString* error = nullptr);
// The 25 class scripts.
HRESULT UpdateClassesRegistry(const QString& modulePath, bool doRegister, QString* error = nullptr);
// The type library's keys: "TypeLib\{LIBID}\1.0" (default "Tarvelin", "409\win64"
// = the module, "FLAGS" "0", "HELPDIR" = the module's folder) and, per
// interface, "Interface\{IID}" (default its name, "ProxyStubClsid32" and
// "ProxyStubClsid" the automation marshaler, "TypeLib" = the LIBID with the
// value "Version" "1.0"). Unregistering removes them; the roots stay.
HRESULT UpdateTypeLibRegistry(const QString& modulePath, bool doRegister, QString* error = nullptr);

} // namespace tvtypelib
