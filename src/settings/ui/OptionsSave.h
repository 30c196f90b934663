#pragma once
// The two save buttons of the options tab: Button5 saves the inverter settings, Button6 the BMS
// settings. Each checks that the settings shown belong to the current account and the edited
// values against their ranges, then has the settings writer send them. The checks and every
// control read run here on the window's thread; the write runs on the pool.
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "common/BusyFlag.h"
#include "common/StatusLine.h"
#include "settings/LateAnswerWatch.h"
#include "settings/SettingsWriter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QPushButton;

namespace vantorel {

class Clock;
class TOptionsTab;

// What the saves need from the main window.
class IOptionsSaveHost {
public:
    virtual ~IOptionsSaveHost() = default;
    virtual QString CurrentAccountLogin() const = 0;  // GetCurrentAccountLogin
    // The login of the account chosen with RadioButtonOpE1..3, as typed; empty when none is.
    virtual QString OptionsAccountLogin() const = 0;
    virtual bool ServerMode() const = 0;
    virtual TBusyFlag BusyFlag() const = 0;  // MYSQL_Busy
    virtual TDatabaseConfig Database() const = 0;
    virtual void StopPoll() = 0;  // Timer1
    virtual void StartPoll() = 0;
    virtual void WriteRegisters() = 0;
    virtual void ShowMessageAsync(const QString &text, TMessageKind kind) = 0;
    virtual TStatusLine &StatusLine() = 0;  // Info_Label
};

// The checks of a save in their order, the page's controls left as the save leaves them (its
// replacements made, "," for a typed "."): the job for the writer, or the refusal to show.
struct TSaveStart {
    TSettingsWriteJob job;
    std::optional<TBiText> refusal;
};
// The inverter save: tariff windows, ranges, lists.
TSaveStart StartInverterSave(TOptionsTab &page, const QString &optionsLogin);
// The BMS save's ranges.
TSaveStart StartBmsSave(TOptionsTab &page, const QString &optionsLogin, bool serverMode);

class TOptionsSave : public QObject {
    Q_OBJECT
public:
    // Takes the clicks of the page's Button5 and Button6.
    TOptionsSave(TOptionsTab *page, IOptionsSaveHost *host, QObject *parent = nullptr);
    // The pauses of the writer's wait (tests give a fake clock).
    void SetClock(Clock *clock) { clock_ = clock; }

    void Button5Click();
    void Button6Click();

    // Watches a save the controller did not confirm in time, for its late answer.
    TLateAnswerWatch *LateAnswer = nullptr;

signals:
    // A save's button is usable again: checks refused it or its write ended.
    void InverterSaveEnded();
    void BmsSaveEnded();

private:
    // The button usable again, after the refusal `message` (when there is one).
    void EndSave(QPushButton *button, void (TOptionsSave::*ended)(), const TBiText &message);
    // Sends the job unless another write runs; false when it did not start.
    bool Send(const TSettingsWriteJob &job, QPushButton *button, void (TOptionsSave::*ended)(),
              const TStatusAction &status);

    QPointer<TOptionsTab> page_;
    IOptionsSaveHost *host_;
    Clock *clock_ = nullptr;
};

}  // namespace vantorel
