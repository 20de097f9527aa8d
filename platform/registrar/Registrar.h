#pragma once
// CRegistrar runs registrar scripts (the ".rgs" form) against the registry:
// registering writes the keys and values a script names, unregistering
// removes them again. The script text is read completely before anything is
// written, so a script with a syntax error changes nothing.
//
// The form:
//   HKCR                                   hive: HKCR, HKCU, HKLM or their long names
//   {
//       NoRemove CLSID                     never removed
//       {
//           ForceRemove {GUID} = s 'Text'  replaced whole when registering,
//           {                              removed with its subtree when unregistering
//               val Name = s '%MODULE%'    named value (s text, d number)
//               Sub = s 'Text'             key with its default value
//           }
//       }
//       Delete Old                         removed when registering
//   }
// Names are bare words or 'quoted' ('' is a quote inside quotes), never
// empty and without '\' (one key level each); braces
// stand apart by blanks, so {GUID} is a bare word. %NAME% is
// replaced by the value given with AddReplacement, %% by %. Unregistering
// removes the values a key's script names and then the key itself when
// nothing else remains in it; NoRemove keys stay.

#include "platform/com/ComBase.h"

#include <QList>
#include <QPair>
#include <QString>

class CRegistrar {
public:
    // `name` without the percent signs, e.g. "MODULE".
    void AddReplacement(const QString& name, const QString& value);

    // S_OK; E_FAIL for a script that can't be read (LastError tells why) or an
    // unknown replacement; a registry failure as HRESULT_FROM_WIN32.
    HRESULT Register(const QString& script);
    HRESULT Unregister(const QString& script);
    // The same with the script read from a file or a Qt resource (":/...").
    HRESULT RegisterResource(const QString& path);
    HRESULT UnregisterResource(const QString& path);

    QString LastError() const { return m_lastError; }

private:
    HRESULT Run(const QString& script, bool doRegister);
    HRESULT RunResource(const QString& path, bool doRegister);

    QList<QPair<QString, QString>> m_replacements;
    QString m_lastError;
};
