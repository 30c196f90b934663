// The Wi-Fi module type answer: 34-byte frames joined into one text, directly and through the
// query over a port that plays the input back in uneven pieces.
#include "common/Clock.h"
#include "platform/SerialPort.h"
#include "setup/UsbWiFiInfo.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace vantorel;

namespace {

// Time moves only when the reader sleeps or the port runs dry, so timeouts are reached without
// real waiting. Now() returns an empty QDateTime.
class StepClock final : public Clock {
public:
    qint64 MonotonicMs() const override { return now; }
    QDateTime Now() const override { return {}; }
    void SleepMs(int ms) override { now += ms; }
    qint64 now = 0;
};

// Replays the fuzz input as serial data. Writes are accepted whole and discarded, and Purge always
// succeeds.
class InputPort final : public ISerialPort {
public:
    InputPort(QByteArray input, StepClock &clock) : input_(std::move(input)), clock_(clock) {}
    bool IsOpen() const override { return true; }
    void Close() override {}
    TSerialTimeouts Timeouts() const override { return t_; }
    void SetTimeouts(const TSerialTimeouts &t) override { t_ = t; }
    bool Purge() override { return true; }
    qint64 Write(const QByteArray &b) override { return b.size(); }
    QByteArray Read(int count) override
    {
        // Once the input is used up, each read advances the clock by 200 ms and returns nothing. A
        // reader waiting for more data therefore hits its timeout after finitely many calls.
        if (pos_ >= input_.size()) {
            clock_.now += 200;
            return {};
        }
        // Piece sizes vary with the data so bursts of every length occur.
        const int piece = qMin(count, 1 + quint8(input_[pos_]) % 40);
        // The piece is 1 to 40 bytes, chosen by the next byte and capped by count. A byte of 41
        // gives 1 + 41 % 40 = 2.
        const QByteArray out = input_.mid(pos_, piece);
        pos_ += out.size();
        return out;
    }

private:
    QByteArray input_;
    // The index of the next byte to hand out.
    qsizetype pos_ = 0;
    StepClock &clock_;
    TSerialTimeouts t_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TWiFiTypeAssembler a;
    try {
        // Only whole frames are fed, and a trailing partial frame is ignored.
        for (qsizetype pos = 0; pos + kWiFiTypeFrameSize <= bytes.size() && !a.Done();
             pos += kWiFiTypeFrameSize)
            a.Feed(bytes.mid(pos, kWiFiTypeFrameSize));
        // A finished text must be non-empty and at most 4096 characters. A runtime_error from Feed
        // counts as a clean failure.
        if (a.Done() && (a.Text().isEmpty() || a.Text().size() > 4096)) __builtin_trap();
    } catch (const std::runtime_error &) {
    }
    StepClock clock;
    InputPort port(bytes, clock);
    try {
        // The same bytes go through the port-driven query, where throwing is allowed but a
        // returned text must meet the same bounds.
        const QString text = ReadWiFiModuleType(port, clock);
        if (text.isEmpty() || text.size() > 4096) __builtin_trap();
    } catch (const std::runtime_error &) {
    }
    return 0;
}
