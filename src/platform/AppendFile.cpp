#include "platform/AppendFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vantorel {

namespace {

// One writev(2) of both parts: a regular file takes them whole unless the disk is full.
bool WriteWhole(int fd, const QByteArray &first, const QByteArray &second)
{
    iovec parts[2] = {{const_cast<char *>(first.constData()), size_t(first.size())},
                      {const_cast<char *>(second.constData()), size_t(second.size())}};
    ssize_t written;
    do {
        written = ::writev(fd, parts, 2);
    } while (written < 0 && errno == EINTR);
    return written == first.size() + second.size();
}

}  // namespace

TAppendFile::~TAppendFile()
{
    CloseFile();
}

void TAppendFile::CloseFile()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TAppendFile::OpenFor(const QString &path, struct stat &info)
{
    if (path != path_) {
        CloseFile();
        path_ = path;
        name_ = QFile::encodeName(path);
    }
    // A file removed or replaced under the path has no name left: the path leads elsewhere. The
    // open file's own status needs no walk of the path, which costs more than the write.
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink > 0) return true;
    CloseFile();
    int fd;
    do {
        fd = ::open(name_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool TAppendFile::Append(const QString &path, const QByteArray &bytes, qint64 limit, const QByteArray &restart)
{
    struct stat info {};
    if (!OpenFor(path, info)) return false;
    if (info.st_size > limit) {
        if (::ftruncate(fd_, 0) != 0) return false;
        return WriteWhole(fd_, restart, bytes);
    }
    return WriteWhole(fd_, QByteArray(), bytes);
}

}  // namespace vantorel
