#pragma once
// The keys and values below a registry key as text lines, for tests that
// compare a whole registered tree.

#include "platform/registry/RegKey.h"

#include <QStringList>

namespace tvtest {

// Every key below root\path as "path", every value as "path|name=data"
// ("" names the default value), in name order; a DWORD's data is its number
// after dwordMark.
inline void DumpRegistry(HKEY root, const QString& path, QStringList& out, const QString& dwordMark = QString())
{
    CRegKey key;
    if (key.Open(root, path) != ERROR_SUCCESS)
        return;
    if (!path.isEmpty())
        out << path;
    QStringList values = key.ValueNames();
    values.sort(Qt::CaseInsensitive);
    for (const QString& name : values) {
        RegValue v;
        key.QueryValue(name, v);
        const QString data = v.type == REG_DWORD ? dwordMark + QString::number(v.number) : v.text;
        out << path + u'|' + name + u'=' + data;
    }
    for (const QString& sub : key.SubKeyNames())
        DumpRegistry(root, path.isEmpty() ? sub : path + u'\\' + sub, out, dwordMark);
}

} // namespace tvtest
