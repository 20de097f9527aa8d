#pragma once
// What the fuzz targets share: one application object per process, private
// XDG folders (so a target that writes the registry never touches the user's),
// and message boxes that are counted but never shown.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tvfuzz {

// Call once from LLVMFuzzerInitialize. gui = a QApplication on the offscreen
// platform (for readers that fill widgets), else a QCoreApplication.
void Init(bool gui = false);

// The process's temporary root (removed at exit).
QString TempRoot();

// The fuzzer's bytes without a copy.
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace tvfuzz
