#include "common/StatusLine.h"

namespace vantorel {

struct TStatusLine::TState {
    std::function<void(const QString &)> show;
    QString text;
    QString lastNotice;
    quint64 newest = 0;  // the number of the newest action that took the line

    void Put(const QString &value)
    {
        text = value;
        if (show) show(value);
    }
};

struct TStatusAction::TRecord {
    std::weak_ptr<TStatusLine::TState> line;
    quint64 number = 0;      // 0: reserved, has not spoken yet
    quint64 reservedAt = 0;  // the newest action when it was reserved
};

void TStatusAction::Show(const QString &text) const
{
    if (!record_) return;
    const std::shared_ptr<TStatusLine::TState> line = record_->line.lock();
    if (!line || !IsCurrent()) return;
    if (record_->number == 0) record_->number = ++line->newest;
    line->Put(text);
}

bool TStatusAction::IsCurrent() const
{
    if (!record_) return false;
    const std::shared_ptr<TStatusLine::TState> line = record_->line.lock();
    if (!line) return false;
    return record_->number == 0 ? line->newest == record_->reservedAt : line->newest == record_->number;
}

TStatusLine::TStatusLine(std::function<void(const QString &)> show) : state_(std::make_shared<TState>())
{
    state_->show = std::move(show);
}

TStatusLine::~TStatusLine() = default;

TStatusAction TStatusLine::Begin(const QString &text)
{
    auto record = std::make_shared<TStatusAction::TRecord>();
    record->line = state_;
    record->number = ++state_->newest;
    state_->Put(text);
    return TStatusAction(std::move(record));
}

TStatusAction TStatusLine::Reserve()
{
    auto record = std::make_shared<TStatusAction::TRecord>();
    record->line = state_;
    record->reservedAt = state_->newest;
    return TStatusAction(std::move(record));
}

void TStatusLine::Notice(const QString &text)
{
    if (text == state_->lastNotice && !state_->text.isEmpty()) return;
    state_->lastNotice = text;
    state_->Put(text);
}

QString TStatusLine::Text() const
{
    return state_->text;
}

}  // namespace vantorel
