#include "common/StatusLine.h"

#include "common/LanguageTables.h"

namespace vantorel {

struct TStatusLine::TState {
    std::function<void(const TBiText &)> show;
    TBiText text;
    TBiText lastNotice;
    quint64 started = 0;  // actions begun or reserved so far: an action's number is its place
    quint64 holder = 0;   // the number of the newest action that took the line

    void Put(const TBiText &value)
    {
        text = value;
        if (show) show(value);
    }
};

struct TStatusAction::TRecord {
    std::weak_ptr<TStatusLine::TState> line;
    quint64 number = 0;
};

void TStatusAction::Show(const TBiText &text) const
{
    if (!IsCurrent()) return;
    const std::shared_ptr<TStatusLine::TState> line = record_->line.lock();
    line->holder = record_->number;
    line->Put(text);
}

bool TStatusAction::IsCurrent() const
{
    if (!record_) return false;
    const std::shared_ptr<TStatusLine::TState> line = record_->line.lock();
    // A reserved action that has not spoken yet is newer than the holder when it was reserved
    // after it, so an older reservation that spoke first leaves it its turn.
    return line && record_->number >= line->holder;
}

TStatusLine::TStatusLine(std::function<void(const TBiText &)> show) : state_(std::make_shared<TState>())
{
    state_->show = std::move(show);
}

TStatusLine::~TStatusLine() = default;

TStatusAction TStatusLine::Begin(const TBiText &text)
{
    auto record = std::make_shared<TStatusAction::TRecord>();
    record->line = state_;
    record->number = ++state_->started;
    state_->holder = record->number;
    state_->Put(text);
    return TStatusAction(std::move(record));
}

TStatusAction TStatusLine::Reserve()
{
    auto record = std::make_shared<TStatusAction::TRecord>();
    record->line = state_;
    record->number = ++state_->started;
    return TStatusAction(std::move(record));
}

void TStatusLine::Notice(const TBiText &text)
{
    if (text == state_->lastNotice && !state_->text.IsEmpty()) return;
    state_->lastNotice = text;
    state_->Put(text);
}

QString TStatusLine::Text() const
{
    return L(state_->text);
}

}  // namespace vantorel
