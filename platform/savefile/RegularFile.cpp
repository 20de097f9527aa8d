#include "platform/savefile/RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ssize_t ReadSome(int fd, char* data, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

RegularFileResult ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes, RegularFileLinks links)
{
    bytes->clear();
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened, so that no device or FIFO is ever opened; the descriptor's
    // own status below is what counts.
    struct stat before {};
    const int seen = links == RegularFileLinks::Refuse ? ::lstat(native.constData(), &before)
                                                        : ::stat(native.constData(), &before);
    if (seen != 0)
        return errno == ENOENT ? RegularFileResult::Missing : RegularFileResult::Unreadable;
    if (!S_ISREG(before.st_mode))
        return RegularFileResult::Refused;
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == RegularFileLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(native.constData(), flags);
    if (fd < 0) {
        if (errno == ENOENT)
            return RegularFileResult::Missing;
        return errno == ELOOP || errno == ENXIO || errno == ENODEV ? RegularFileResult::Refused
                                                                   : RegularFileResult::Unreadable;
    }
    struct stat st {};
    RegularFileResult result = RegularFileResult::Read;
    if (::fstat(fd, &st) != 0)
        result = RegularFileResult::Unreadable;
    else if (!S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > limit)
        result = RegularFileResult::Refused;
    if (result == RegularFileResult::Read) {
        bytes->resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes->size()) {
            const ssize_t n = ReadSome(fd, bytes->data() + done, size_t(bytes->size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (done != bytes->size()) {
            // Cut short meanwhile, or a read error.
            result = RegularFileResult::Unreadable;
        } else {
            // Nothing may follow the size the file reports (some kernel files answer only reads
            // of whole 8-byte entries).
            char extra[8];
            const ssize_t n = ReadSome(fd, extra, sizeof extra);
            if (n > 0)
                result = RegularFileResult::Refused;
            else if (n < 0)
                result = RegularFileResult::Unreadable;
        }
    }
    ::close(fd);
    if (result != RegularFileResult::Read)
        bytes->clear();
    return result;
}
