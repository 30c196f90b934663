#pragma once
// The one write-in-progress flag that the settings writer, the chart write-back and the plan
// configuration share. Copies share one state, so a task that outlives its window can still
// clear it; claiming is a single atomic step, so two writers never both see it free.
#include <atomic>
#include <memory>

namespace vantorel {

class TBusyFlag {
public:
    TBusyFlag() : state_(std::make_shared<std::atomic<bool>>(false)) {}

    // True when the flag was free and is now taken by the caller.
    bool TryClaim()
    {
        bool expected = false;
        return state_->compare_exchange_strong(expected, true);
    }
    void Release() { state_->store(false); }
    bool IsSet() const { return state_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> state_;
};

}  // namespace vantorel
