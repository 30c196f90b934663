#pragma once
// A status line for test fakes that a test assigns afresh as a whole: the assigned fake keeps a
// line of its own, which starts again, showing where it showed before, in the language chosen.
#include "common/LanguageTables.h"
#include "common/StatusLine.h"

#include <functional>
#include <memory>

namespace vantorel::test {

class TTestStatusLine {
public:
    explicit TTestStatusLine(std::function<void(const QString &)> show)
        : show_([show = std::move(show)](const TBiText &text) { show(L(text)); }),
          line_(std::make_unique<TStatusLine>(show_))
    {
    }
    TTestStatusLine(const TTestStatusLine &) = delete;
    TTestStatusLine &operator=(const TTestStatusLine &)
    {
        line_ = std::make_unique<TStatusLine>(show_);
        return *this;
    }

    TStatusLine &Line() { return *line_; }

private:
    std::function<void(const TBiText &)> show_;
    std::unique_ptr<TStatusLine> line_;
};

}  // namespace vantorel::test
