#pragma once
// CTarvelinModule: the program as a local automation server. It registers the
// class objects of the 25 automation classes (class-table order) with the
// process's COM class table and withdraws them at exit, keeps the server's
// registration in the classes hive (AppID, the classes' registrar scripts,
// the type library), and counts the application lock that documents hold.
// A server started by a client ends when no client holds an object (the
// application's part, with the platform's module lock).

#include "platform/com/ComBase.h"

#include <QString>

#include <vector>

class CTarvelinModule {
public:
    using GetClassObjectFunc = HRESULT (*)(REFIID riid, void** ppv);

    // The class object source of a class that the object model implements
    // elsewhere; classes without one get a class object whose creation
    // answers CLASS_E_CLASSNOTAVAILABLE.
    static void SetClassObjectSource(REFCLSID clsid, GetClassObjectFunc source);

    // Registers every class object for multiple use by this local server;
    // the first failure stops and is returned (the ones registered so far
    // stay registered until RevokeClassObjects).
    HRESULT RegisterClassObjects();
    // Withdraws them in class-table order; the first failure stops the withdrawal.
    HRESULT RevokeClassObjects();
    int RegisteredClassObjectCount() const { return int(m_Cookies.size()); }

    // The AppID entries (registrar script 315 with APPID replaced).
    HRESULT UpdateRegistryAppId(bool bRegister);
    // Every class's registrar script (class-table order), then the type library.
    HRESULT UpdateRegistryClasses(bool bRegister);
    HRESULT RegisterTypeLib();
    HRESULT UnRegisterTypeLib();

    // The program file the registration names: this executable.
    QString ModulePath() const;

private:
    std::vector<DWORD> m_Cookies;
};
