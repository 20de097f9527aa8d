#pragma once
// The "av" argument list a late-bound Invoke takes over the bus.
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QVariant>

namespace tvtest {

inline QVariant Av(const QList<QVariant>& items)
{
    QDBusArgument arg;
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& v : items)
        arg << QDBusVariant(v);
    arg.endArray();
    return QVariant::fromValue(arg);
}

} // namespace tvtest
