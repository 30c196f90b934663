#pragma once
// Admission of the background readers: one read per account and kind at a time, a last-data
// check at most every 10 s per account, and no read at all for 30 s after a failed one.
#include <QMutex>
#include <cstdint>

namespace vantorel {

enum TReadKind { rkLiveReading = 0, rkLastDataCheck = 1 };

class TReadGuard {
public:
    static constexpr std::uint64_t HoldMs = 30000;
    static constexpr std::uint64_t LastCheckIntervalMs = 10000;

    // The one guard of the process, shared by every reader thread.
    static TReadGuard &Instance();

    bool TryBeginRead(int account, int kind, std::uint64_t nowMs);
    void EndRead(int account, int kind);
    void HoldReads(std::uint64_t nowMs);
    // Back to the state at start: nothing in flight, no check recorded, no hold.
    void Reset();

private:
    static bool InRange(int account, int kind)
    {
        return account >= 1 && account <= 3 && kind >= 0 && kind <= 1;
    }

    QMutex lock_;
    bool inFlight_[3][2] = {};
    std::uint64_t lastCheckStart_[3] = {};
    bool lastCheckKnown_[3] = {};
    bool holdActive_ = false;
    std::uint64_t holdStart_ = 0;
};

// Ends an admitted read on every way out of the reader.
class TReadAdmission {
public:
    TReadAdmission(TReadGuard &guard, int account, int kind, std::uint64_t nowMs)
        : guard_(guard), account_(account), kind_(kind),
          admitted_(guard.TryBeginRead(account, kind, nowMs))
    {
    }
    ~TReadAdmission()
    {
        if (admitted_) guard_.EndRead(account_, kind_);
    }
    TReadAdmission(const TReadAdmission &) = delete;
    TReadAdmission &operator=(const TReadAdmission &) = delete;

    bool admitted() const { return admitted_; }

private:
    TReadGuard &guard_;
    int account_;
    int kind_;
    bool admitted_;
};

}  // namespace vantorel
