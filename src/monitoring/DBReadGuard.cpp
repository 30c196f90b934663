/*
 * Implements the process-wide read admission: one mutex guards per-account, per-kind in-flight
 * flags, the last-data-check start times and a single global hold. A reader calls TryBeginRead
 * and, when admitted, EndRead, which TReadAdmission does on scope exit. HoldReads starts the 30 s
 * pause.
 */
#include "monitoring/DBReadGuard.h"

namespace vantorel {

TReadGuard &TReadGuard::Instance()
{
    static TReadGuard guard;
    return guard;
}

bool TReadGuard::TryBeginRead(int account, int kind, std::uint64_t nowMs)
{
    if (!InRange(account, kind)) return false;
    QMutexLocker locker(&lock_);
    // Accounts are numbered 1..3 and stored at index 0..2.
    const int a = account - 1;
    if (inFlight_[a][kind]) return false;
    // Differences without sign: a clock that wrapped admits the read.
    if (holdActive_ && nowMs - holdStart_ < HoldMs) return false;
    // The check time is recorded at admission, not at the end of the read. Example: a check
    // admitted at 5000 ms blocks the next one until 15000 ms.
    if (kind == rkLastDataCheck && lastCheckKnown_[a] && nowMs - lastCheckStart_[a] < LastCheckIntervalMs) {
        return false;
    }
    inFlight_[a][kind] = true;
    if (kind == rkLastDataCheck) {
        lastCheckKnown_[a] = true;
        lastCheckStart_[a] = nowMs;
    }
    return true;
}

void TReadGuard::EndRead(int account, int kind)
{
    if (!InRange(account, kind)) return;
    QMutexLocker locker(&lock_);
    inFlight_[account - 1][kind] = false;
}

void TReadGuard::HoldReads(std::uint64_t nowMs)
{
    QMutexLocker locker(&lock_);
    holdActive_ = true;
    holdStart_ = nowMs;
}

void TReadGuard::Reset()
{
    QMutexLocker locker(&lock_);
    for (auto &account : inFlight_) account[0] = account[1] = false;
    for (int a = 0; a < 3; ++a) {
        lastCheckStart_[a] = 0;
        lastCheckKnown_[a] = false;
    }
    holdActive_ = false;
    holdStart_ = 0;
}

}  // namespace vantorel
