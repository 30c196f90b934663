#include "setup/UpdateChecker.h"

#include "common/MainThread.h"

#include <QPointer>
#include <QtConcurrent>

namespace vantorel {

void TUpdateChecker::Start(const TUpdateCheckInput &input)
{
    if (state_.running) return;
    if (!input.loginOK || input.firmwareVer == 0) {
        state_.ready = true;
        emit StateChanged();
        return;
    }
    state_.running = true;
    state_.ready = false;
    state_.percent = -1;
    emit StateChanged();
    QPointer<TUpdateChecker> self(this);
    cancel_ = NewFtpCancel();
    (void)QtConcurrent::run([self, input, cancel = cancel_] {
        int shown = -1;
        const auto progress = [self, &shown](qint64 received, qint64 total) {
            if (total <= 0) return;
            const int percent = int(qBound<qint64>(0, received * 100 / total, qint64(100)));
            if (percent == shown) return;
            shown = percent;
            PostToReceiver(self, [percent](TUpdateChecker *checker) { checker->ShowProgress(percent); });
        };
        const TUpdateCheckResult result = UPD_Check(input, progress, cancel);
        PostToReceiver(self, [result](TUpdateChecker *checker) { checker->Apply(result); });
    });
}

void TUpdateChecker::SetClosing()
{
    closing_ = true;
    if (cancel_) cancel_->Cancel();
}

void TUpdateChecker::ShowProgress(int percent)
{
    if (closing_ || !state_.running) return;
    state_.percent = percent;
    emit StateChanged();
}

void TUpdateChecker::Apply(const TUpdateCheckResult &result)
{
    if (closing_) return;
    state_.running = false;
    state_.percent = -1;
    state_.failed = !result.error.isEmpty();
    state_.ready = !state_.failed;
    state_.available = result.available;
    result_ = result;
    emit Finished();
    emit StateChanged();
}

}  // namespace vantorel
