#pragma once
// The update check's state on the window's thread: one check at a time on a pool task, its
// result record handed back to this thread. The update button and the update window read it.
#include "setup/UpdateCheck.h"
#include "setup/UpdateRules.h"

#include <QObject>
#include <optional>

namespace vantorel {

class TUpdateChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const TUpdateCheckState &State() const { return state_; }
    const TUpdateCheckResult &Result() const { return result_; }

    // StartUpdateCheckAsync: nothing while a check runs; without a login or a known firmware
    // the check is ready at once (the update window then shows the cached values). A check whose
    // session ends before it does (another login or session) shows and stores nothing.
    void Start(const TUpdateCheckInput &input);
    // Results that arrive after this are dropped and a download in flight is ended (the program
    // is closing).
    void SetClosing();

signals:
    void StateChanged();
    // A check's result was stored.
    void Finished();

private:
    // None: the session that asked has ended.
    void Apply(const std::optional<TUpdateCheckResult> &answer);
    void ShowProgress(int percent);

    TUpdateCheckState state_;
    TUpdateCheckResult result_;
    bool closing_ = false;
    TFtpCancel cancel_;  // of the check that runs
};

}  // namespace vantorel
