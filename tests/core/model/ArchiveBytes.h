/*
 * StoreBytes runs a callback against a store-mode archive over an empty byte array and returns
 * what it wrote; LoadBytes runs one against a load-mode archive over a copy; the At helpers decode
 * little-endian values at a byte offset.
 */
#pragma once
// Stores into and loads from an in-memory archive, for the byte-level tests.

#include "platform/archive/Archive.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace tvtest {

template <class Fn>
QByteArray StoreBytes(Fn&& fn)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes, CArchive::store);
        fn(ar);
        // Flushed before the archive closes and the bytes are returned.
        ar.Flush();
    }
    return bytes;
}

template <class Fn>
void LoadBytes(QByteArray bytes, Fn&& fn)
{
    CArchive ar(&bytes, CArchive::load);
    fn(ar);
}

inline int32_t I32At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}
inline float F32At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<float>(b.constData() + offset);
}
inline double F64At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<double>(b.constData() + offset);
}

} // namespace tvtest
