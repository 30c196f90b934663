#pragma once
// The two save buttons of the options tab: Button5 saves the inverter settings, Button6 the BMS
// settings. Each checks that the settings shown belong to the current account and the edited
// values against their ranges, then has the settings writer send them. The checks and every
// control read run here on the window's thread; the write runs on the pool.
#include "common/AppConfig.h"
#include "common/BusyFlag.h"
#include "settings/BMSParamText.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterParamText.h"
#include "settings/SettingsWriter.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vantorel {

class Clock;

// What the save needs from the window that holds the tab.
class IOptionsSaveHost {
public:
    virtual ~IOptionsSaveHost() = default;
    virtual QString CurrentAccountLogin() const = 0;  // GetCurrentAccountLogin, trimmed
    virtual QString OptionsAccountLogin() const = 0;  // the account of RadioButtonOpE1..3, as typed
    virtual QString InvOptionsLogin() const = 0;      // FInvOptionsLogin
    virtual QString BmsLoadedLogin() const = 0;       // FBMSLoadedLogin
    virtual bool BmsReadPending() const = 0;          // FBMSRead set
    virtual bool ServerMode() const = 0;
    virtual TBrandState BrandState() const = 0;
    virtual int FirmwareMajor() const = 0;  // of the current account
    virtual QString X4OptionsLogin() const = 0;
    virtual int BmsType() const = 0;  // BMS_TYPE
    virtual TBusyFlag BusyFlag() const = 0;  // MYSQL_Busy
    virtual TDatabaseConfig Database() const = 0;
    virtual void RememberInverterOptions() = 0;
    virtual void StopPoll() = 0;   // Timer1
    virtual void StartPoll() = 0;
    virtual void WriteRegisters() = 0;
    virtual void ShowMessageAsync(const QString &text) = 0;
    virtual void SetInfoText(const QString &text) = 0;  // Info_Label
};

// The controls the saves read and write back, found by object name on the tab page. A control
// that does not exist reads as empty and is not written.
TInverterSettings CollectInverterSettings(QWidget *page);
void ApplyInverterSaveState(QWidget *page, const TInverterSettings &settings);
// The BMS edits; the type and the expansion login are the host's.
TBmsSettings CollectBmsSettings(QWidget *page, int bmsType);
void ApplyBmsSaveState(QWidget *page, const TBmsSettings &settings);

class TOptionsSave : public QObject {
    Q_OBJECT
public:
    TOptionsSave(QWidget *page, IOptionsSaveHost *host, QObject *parent = nullptr);
    // The pauses of the writer's wait (tests give a fake clock).
    void SetClock(Clock *clock) { clock_ = clock; }

    void Button5Click();
    void Button6Click();

    // The saves on values already taken from the controls (the click handlers collect them).
    void SaveInverter(const TInverterSettings &settings);
    void SaveBms(const TBmsSettings &settings);

signals:
    // A save's button is usable again: checks refused it or its write ended.
    void InverterSaveEnded();
    void BmsSaveEnded();

private:
    void SetButtonEnabled(const char *name, bool enabled);
    // The button usable again, after `message` (when there is one).
    void EndSave(const char *button, void (TOptionsSave::*ended)(), const TBiText &message);
    // Sends the job unless another write runs; false when it did not start.
    bool Send(const TSettingsWriteJob &job, const char *button, void (TOptionsSave::*ended)());

    QPointer<QWidget> page_;
    IOptionsSaveHost *host_;
    Clock *clock_ = nullptr;
};

}  // namespace vantorel
