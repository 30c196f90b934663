#pragma once
// A status line that says what the newest action said. An action takes the line when it starts
// and keeps it until another action starts: its progress and its outcome show while it has the
// line and are dropped after, so a late completion never overwrites a newer action's result and
// an action's result stays until the next action. A notice (the link's or the mode's state) is
// news of no action: it shows when it is news, and a running action keeps the line for its later
// words. Main thread only.
#include <QString>
#include <functional>
#include <memory>

namespace vantorel {

class TStatusLine;

// One action's hold on a status line; copies share it. A default one holds no line and shows
// nothing.
class TStatusAction {
public:
    TStatusAction() = default;
    // The action's progress or outcome: shown while the action has the line, dropped after.
    void Show(const QString &text) const;
    // The action has the line: no other action started after it (a reserved action that has not
    // spoken yet has it while none started after its reservation).
    bool IsCurrent() const;

private:
    friend class TStatusLine;
    struct TRecord;
    explicit TStatusAction(std::shared_ptr<TRecord> record) : record_(std::move(record)) {}
    std::shared_ptr<TRecord> record_;
};

class TStatusLine {
public:
    // `show` puts a text on the line (a label's setText).
    explicit TStatusLine(std::function<void(const QString &)> show);
    ~TStatusLine();
    TStatusLine(const TStatusLine &) = delete;
    TStatusLine &operator=(const TStatusLine &) = delete;

    // A new action, which takes the line now: its start text replaces whatever the line said (an
    // empty text clears it) and what older actions say from now on is dropped.
    TStatusAction Begin(const QString &text);
    // An action that says nothing when it starts (a read behind the page): it takes the line when
    // it first speaks, and only when no other action started after this reservation.
    TStatusAction Reserve();
    // A state the line reports between actions: shown when it differs from the notice shown
    // last or the line is empty; the newest action keeps the line for its later words.
    void Notice(const QString &text);

    QString Text() const;

private:
    friend class TStatusAction;
    struct TState;
    std::shared_ptr<TState> state_;
};

}  // namespace vantorel
