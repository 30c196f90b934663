#pragma once
// The error the chart and plan codecs raise. Its message is the system's own text, shown to
// the user as it is.
#include <QString>
#include <stdexcept>

namespace vantorel {

class CodecError : public std::runtime_error {
public:
    explicit CodecError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

}  // namespace vantorel
