#pragma once
// A credential store that answers a load only when the test says so, and has nothing at hand
// until then: the saved passwords arrive after whatever the test does meanwhile.
#include "common/SecretStore.h"

#include <QPointer>

#include <functional>
#include <utility>

namespace vantorel::test {

class THeldSecretStore final : public TSecretStore {
public:
    // What the store answers once it does.
    TMemorySecretStore values;

    std::optional<QString> Read(const QString &name) override { return answered_ ? values.Read(name) : std::nullopt; }
    void Write(const QString &name, const QString &value) override { values.Write(name, value); }
    void Remove(const QString &name) override { values.Remove(name); }
    bool IsPersistent() const override { return true; }
    // Answered at once when the test has let the store answer already.
    void Load(const QStringList &, QObject *receiver, std::function<void()> done) override
    {
        held_ = [target = QPointer<QObject>(receiver), done = std::move(done)] {
            if (target) done();
        };
        if (answered_) Answer();
    }
    // The held load answers, and every later one at once.
    void Answer()
    {
        answered_ = true;
        const std::function<void()> held = std::exchange(held_, {});
        if (held) held();
    }

private:
    std::function<void()> held_;
    bool answered_ = false;
};

}  // namespace vantorel::test
