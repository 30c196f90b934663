/*
 * Runs one update check at a time on a QtConcurrent pool task and hands its progress and result
 * back to this object's thread through PostToReceiver. Start sets state_ and emits StateChanged,
 * then the task calls UPD_Check with a progress callback and its own cancel handle. Progress
 * reports go to ShowProgress and the result goes to Apply. A result whose account 1 session has
 * ended reaches Apply as nullopt. After SetClosing, both ShowProgress and Apply ignore what
 * arrives.
 */
#include "setup/UpdateChecker.h"

#include "common/MainThread.h"
#include "monitoring/SessionStamp.h"

#include <QPointer>
#include <QtConcurrent>

namespace vantorel {

void TUpdateChecker::Start(const TUpdateCheckInput &checkInput)
{
    if (state_.running) return;
    // No login or firmware 0: marked ready at once without a check, and Finished is not emitted,
    // so result_ keeps its earlier value.
    if (!checkInput.loginOK || checkInput.firmwareVer == 0) {
        state_.ready = true;
        emit StateChanged();
        return;
    }
    state_.running = true;
    state_.ready = false;
    // -1 makes the button read "Checking..." with no number until the first report.
    state_.percent = -1;
    emit StateChanged();
    QPointer<TUpdateChecker> self(this);
    // A fresh handle per check, so SetClosing cancels the one now running.
    cancel_ = NewFtpCancel();
    // The check is about account 1's controller in this session.
    const TSessionStamp asked = SessionStampOf(1);
    TUpdateCheckInput input = checkInput;
    input.stillAsked = [asked] { return IsSameSession(asked); };
    (void)QtConcurrent::run([self, input, cancel = cancel_, asked] {
        int shown = -1;
        const auto progress = [self, &shown](qint64 received, qint64 total) {
            if (total <= 0) return;
            // Received 512 of 2048 gives 25; the value is clamped to 0..100, and a percent equal
            // to the last one posted is not posted again.
            const int percent = int(qBound<qint64>(0, received * 100 / total, qint64(100)));
            if (percent == shown) return;
            shown = percent;
            PostToReceiver(self, [percent](TUpdateChecker *checker) { checker->ShowProgress(percent); });
        };
        const TUpdateCheckResult result = UPD_Check(input, progress, cancel);
        PostToReceiver(self, [result, asked](TUpdateChecker *checker) {
            // The session is compared again at this point, after the check has ended.
            checker->Apply(IsSameSession(asked) ? std::optional(result) : std::nullopt);
        });
    });
}

void TUpdateChecker::SetClosing()
{
    closing_ = true;
    if (cancel_) cancel_->Cancel();
}

void TUpdateChecker::ShowProgress(int percent)
{
    // Reports that arrive after Apply has cleared running are dropped.
    if (closing_ || !state_.running) return;
    state_.percent = percent;
    emit StateChanged();
}

void TUpdateChecker::Apply(const std::optional<TUpdateCheckResult> &answer)
{
    // While closing, running stays true and nothing is emitted.
    if (closing_) return;
    state_.running = false;
    state_.percent = -1;
    if (!answer) {
        // An earlier session's check: nothing of it is shown, and a click checks again.
        emit StateChanged();
        return;
    }
    const TUpdateCheckResult &result = *answer;
    // failed and ready are always opposite; result_ is stored before both signals.
    state_.failed = !result.error.isEmpty();
    state_.ready = !state_.failed;
    state_.available = result.available;
    result_ = result;
    emit Finished();
    emit StateChanged();
}

}  // namespace vantorel
