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
    emit StateChanged();
    QPointer<TUpdateChecker> self(this);
    (void)QtConcurrent::run([self, input] {
        const TUpdateCheckResult result = UPD_Check(input);
        PostToReceiver(self, [result](TUpdateChecker *checker) { checker->Apply(result); });
    });
}

void TUpdateChecker::Apply(const TUpdateCheckResult &result)
{
    if (closing_) return;
    state_.running = false;
    state_.failed = !result.error.isEmpty();
    state_.ready = !state_.failed;
    state_.available = result.available;
    result_ = result;
    emit Finished();
    emit StateChanged();
}

}  // namespace vantorel
