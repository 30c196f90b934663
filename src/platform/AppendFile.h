#pragma once
// A file kept open for appending. Each append is one write(2) of the whole text at the file's
// end (O_APPEND): when Append returns, the text is with the system and stays in the file
// whatever happens to the process afterwards. Nothing is flushed to the disk (no fsync), so an
// append costs microseconds. Not locked: its owner serialises the calls.
#include <QByteArray>
#include <QString>

struct stat;

namespace vantorel {

class TAppendFile {
public:
    TAppendFile() = default;
    ~TAppendFile();
    TAppendFile(const TAppendFile &) = delete;
    TAppendFile &operator=(const TAppendFile &) = delete;

    // Appends `bytes` to the file at `path`, creating it when missing. A file larger than
    // `limit` bytes is first emptied, and `restart` goes before the bytes. The open file is kept
    // while it has a name; one removed or renamed over by another is opened afresh by the path.
    // False when the bytes could not be written whole.
    bool Append(const QString &path, const QByteArray &bytes, qint64 limit, const QByteArray &restart);

private:
    // The open file `path` leads to, and what the system knows of it (its size) in `info`.
    bool OpenFor(const QString &path, struct stat &info);
    void CloseFile();

    QString path_;
    QByteArray name_;
    int fd_ = -1;
};

}  // namespace vantorel
