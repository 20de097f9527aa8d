#pragma once
// The client side, for outside C++ programs: an IDispatch of an object that
// the program serves on the bus. Names and DISPIDs come from the type
// library's tables (the generated Tarvelin.h that add-ins compile against),
// which the client hands to the bus layer once (tvtypelib::InstallBusTypes,
// resources/typelib/BusTypes.h), so GetIDsOfNames never leaves the process; Invoke calls the member through
// its typed interface on the bus, and the values of by-reference arguments
// (one element each, or the elements of a SAFEARRAY given by reference) come
// back into the caller's variables. Interface pointers that a member hands
// back are proxies of new objects of this client. The last Release releases
// the object in the program.
//
//     tvtypelib::InstallBusTypes(); // once: the interfaces the proxy speaks
//     InstallBusActivator();        // once: CoCreateInstance reaches the program
//     CComPtr<IDispatch> doc;
//     CoCreateInstance(CLSID_ApplicationDocument, nullptr, CLSCTX_LOCAL_SERVER,
//                      IID_IDispatch, reinterpret_cast<void**>(&doc));
//
// Failures: the member's HRESULT (DISP_E_EXCEPTION with the description in
// EXCEPINFO when it left one); RPC_E_DISCONNECTED when the object or the
// program is gone. Calls wait for their answer while this thread goes on
// handling its events, as a call out of a single-threaded apartment does.

#include "platform/com/Com.h"

#include <QDBusConnection>
#include <QString>

namespace tvdbus {

// Creates an object of the program (ProgID or braced CLSID); the bus starts
// the program when none runs. Only IUnknown and IDispatch can be asked for.
HRESULT CreateBusObject(const QString& progIdOrClsid, REFIID riid, void** ppv,
                        const QDBusConnection& connection = QDBusConnection::sessionBus());

// Makes CoCreateInstance with CLSCTX_LOCAL_SERVER in this process create the
// program's objects over the bus (for the classes this process doesn't have).
void InstallBusActivator(const QDBusConnection& connection = QDBusConnection::sessionBus());

} // namespace tvdbus
