#pragma once
// Reading a file that comes from outside (a document, a settings file, a recovery copy) whole,
// without ever waiting on it and within a bound: only a regular file is read, opened without
// blocking (a FIFO would otherwise hold open() until a writer comes), and one larger than the
// bound, or whose contents run past the size it reports (the kernel's /proc and /sys files
// report 0 or a page), is refused before its bytes are taken in.

#include <QByteArray>
#include <QString>

enum class RegularFileResult {
    Read,       // bytes hold the whole file
    Missing,    // no such file
    Refused,    // not a regular file (or a link, when links are not followed), or over the bound
    Unreadable, // it could not be opened or read
};

enum class RegularFileLinks { Follow, Refuse };

RegularFileResult ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes,
                                  RegularFileLinks links = RegularFileLinks::Follow);
