#pragma once
// A status line that says what the newest action said. An action takes the line when it starts
// (or, reserved, when it first speaks) and keeps it until a newer action takes it: its progress
// and its outcome show while it has the line and are dropped after, so a late completion never
// overwrites a newer action's result and an action's result stays until the next action. A
// notice (the link's or the mode's state) is news of no action: it shows when it is news, and a
// running action keeps the line for its later words. Texts come in both languages, so that what
// the line says follows a change of language. Main thread only.
#include "common/BiText.h"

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
    void Show(const TBiText &text) const;
    // The action may speak: no action started after it has taken the line (a reserved action is
    // newer than the actions started before its reservation, older than those started after).
    bool IsCurrent() const;

private:
    friend class TStatusLine;
    struct TRecord;
    explicit TStatusAction(std::shared_ptr<TRecord> record) : record_(std::move(record)) {}
    std::shared_ptr<TRecord> record_;
};

class TStatusLine {
public:
    // `show` puts a text on the line, in both languages (the line shows the chosen one).
    explicit TStatusLine(std::function<void(const TBiText &)> show);
    ~TStatusLine();
    TStatusLine(const TStatusLine &) = delete;
    TStatusLine &operator=(const TStatusLine &) = delete;

    // A new action, which takes the line now: its start text replaces whatever the line said (an
    // empty text clears it) and what older actions say from now on is dropped.
    TStatusAction Begin(const TBiText &text);
    // An action that says nothing when it starts (a read behind the page): it takes the line when
    // it first speaks, unless an action started after this reservation has taken it by then.
    TStatusAction Reserve();
    // A state the line reports between actions: shown when it differs from the notice shown
    // last or the line is empty; the newest action keeps the line for its later words.
    void Notice(const TBiText &text);

    // What the line shows, in the language chosen now.
    QString Text() const;

private:
    friend class TStatusAction;
    struct TState;
    std::shared_ptr<TState> state_;
};

}  // namespace vantorel
