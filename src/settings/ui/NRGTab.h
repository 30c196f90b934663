#pragma once
// The NRG tab page: which relay switches under which conditions, the thresholds, the two daily
// time windows, relay inversion, the 0..10 V output, the data source, the meter address and the
// energy price source with the current market price. It reads the current account's settings
// text asynchronously, applies it through the NRG codec and saves it through the settings
// writer. The page reaches the main window only through INrgHost.
#include "common/AppConfig.h"
#include "common/BusyFlag.h"
#include "common/StatusLine.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/MyReadIsolation.h"
#include "settings/LateAnswerWatch.h"
#include "settings/NrgParamText.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace vantorel {

class Clock;
class TNRGLiveIndicators;

// What the page needs from the main window.
class INrgHost {
public:
    virtual ~INrgHost() = default;
    virtual bool AppClosing() const = 0;
    // A server login succeeded and the login window is in server mode.
    virtual bool ServerLoginOK() const = 0;
    virtual int CurrentAccount() const = 0;
    virtual QString CurrentAccountLogin() const = 0;  // GetCurrentAccountLogin
    virtual bool NrgTabShown() const = 0;
    virtual TDatabaseConfig Database() const = 0;
    // FirmwareVerNum of the account's last live reading.
    virtual int FirmwareVersion(int account) const = 0;
    virtual TStatusLine &StatusLine() = 0;  // Info_Label
    virtual void ShowMessageAsync(const QString &text, TMessageKind kind) = 0;
    // The account's live record takes the data source of the applied text (NRGDataFrom) and
    // its meter power counts as not valid until the next reading.
    virtual void NrgDataSourceApplied(int account, int dataFrom) = 0;
    virtual void UpdateNRGAndRelaysFromVTR1() = 0;
    virtual int EnergyPriceSource() const = 0;
    virtual void SetEnergyPriceSource(int source) = 0;
    // FMarketPriceResult, then the start-up summary again while it is shown.
    virtual void MarketPriceRead(TPriceReadResult result) = 0;
    // --- the save ---
    virtual TBusyFlag BusyFlag() const = 0;  // MYSQL_Busy
    virtual bool PollEnabled() const = 0;    // Timer1
    virtual void SetPollEnabled(bool enabled) = 0;
    virtual bool TabItemEnabled() const = 0;  // TabItem5
    virtual void SetTabItemEnabled(bool enabled) = 0;
    virtual void WriteRegisters() = 0;
};

class TNRGTab : public QWidget {
    Q_OBJECT
public:
    TNRGTab(INrgHost *host, TNRGLiveIndicators *live, QWidget *parent = nullptr);
    ~TNRGTab() override;

    static constexpr int RelayColumns = 12;  // relays 1..11 and the 0..10 V output
    static constexpr int OptionRows = 17;

    // CheckBoxRel<r>Op<j>, r = 1..12, j = 1..17.
    QCheckBox *RelayOption(int relay, int option) const;

    QWidget *Content = nullptr;  // everything a read disables
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *EditIFOPTION1 = nullptr, *EditIFOPTION2 = nullptr, *EditIFOPTION3 = nullptr,
              *EditIFOPTION4 = nullptr;
    QLineEdit *EditTemp1 = nullptr, *EditTemp2 = nullptr, *EditTemp3 = nullptr, *EditTemp4 = nullptr;
    QPushButton *ButtonTemp1HILO = nullptr, *ButtonTemp2HILO = nullptr, *ButtonTemp3HILO = nullptr;
    QLineEdit *Edit010From = nullptr, *Edit010To = nullptr, *EditMWHPrice = nullptr;
    QLineEdit *EditIFOPTION11 = nullptr, *EditIFOPTION12 = nullptr, *EditIFOPTION13 = nullptr,
              *EditIFOPTION14 = nullptr, *EditIFOPTION15 = nullptr;
    QLineEdit *EditNrgTimeFrom1 = nullptr, *EditNrgTimeTo1 = nullptr, *EditNrgTimeFrom2 = nullptr,
              *EditNrgTimeTo2 = nullptr;
    QComboBox *ComboDataFrom = nullptr;
    QLineEdit *EditMeterAdr = nullptr;
    // EditT1Name..EditT4Name
    std::array<QLineEdit *, 4> EditTName{};
    QRadioButton *RadioRCE = nullptr, *RadioFixing1 = nullptr, *RadioFixing2 = nullptr, *RadioPstryk = nullptr;
    QLabel *LabelEnergyPrice = nullptr;
    QCheckBox *CheckBox010MaxCurrent = nullptr, *CheckBox010MinVoltage = nullptr,
              *CheckBox010MaxGridVoltage = nullptr;
    QLineEdit *Edit010MaxCurrent = nullptr, *Edit010MinVoltage = nullptr, *Edit010MaxGridVoltage = nullptr;
    QComboBox *ComboBox010DataFrom = nullptr;
    QSlider *TrackBar1 = nullptr;
    QLabel *LabelProgressSSV = nullptr;
    TNRGLiveIndicators *Live = nullptr;  // totals, relay states, inversion boxes, TrackBar2, Button3
    QPushButton *Button3 = nullptr;
    // Watches a save the controller did not confirm in time, for its late answer.
    TLateAnswerWatch *LateAnswer = nullptr;

    // --- state ---
    QString FNRGLoadedLogin;   // login whose settings the tab shows
    bool FNRGSaving = false;
    int FProgrammaticNRGDepth = 0;
    TRequestRef FNRGReadRequest;
    QString FNRGReadingLogin;
    int FNRGReadingVTR = 0;
    bool FNRGContentWasEnabled = true;

    // Starts the current account's read (tab change, account change, start-up, end of a save).
    void Get_MYSQL_NRG_DATA();
    void CancelNrgRead();
    void ResetNrgTab();
    // The reader: a stored text (and price source) of the login onto the tab.
    void ApplyNrgSettings(const QString &login, const QString &text, int priceSource);
    void Button3Click();
    // Reads the current price row off the window's thread and shows it, unless a newer read,
    // another account or another login took over meanwhile; `finished` runs on this thread when
    // the read ends (also when it was superseded).
    void Get_MYSQL_Market_Price(std::function<void()> finished = {});
    // The plan load's price source, set without a change handler per button; the label is
    // refreshed once when another button became checked.
    void ApplyPriceSource(int source);

    // The tab's values, and the save's values written back into the controls.
    TNrgSettings CollectNrgSettings() const;
    void ShowNrgSettings(const TNrgSettings &s);

    // The pauses of the writer's wait (tests give a fake clock).
    void SetClock(Clock *clock) { clock_ = clock; }

signals:
    // A save's queued end ran: the tab item, the poll timer and the read-back are under way.
    void NrgSaveEnded();
    // A market price read was shown (or superseded).
    void MarketPriceShown();

private:
    void BuildPage();
    void ConnectHandlers();
    void EnergyPriceRadioChange(QRadioButton *sender);
    void ButtonTempHILOClick(QPushButton *button);
    void ComboDataFromChange();
    void TrackBar1Change();
    // `afterSave`: the read-back of a save, which leaves the save's outcome on the status line
    // unless the read fails.
    void NrgReadCompleted(const QString &login, int account, const QString &text, int priceSource, bool success,
                          bool afterSave);
    // `written`: the text went to the server, so the tab reads back what it holds.
    void EndSave(bool pollWasEnabled, bool tabWasEnabled, bool written);
    // The save stops before anything is written: the line and a box say why.
    void RefuseSave(const TBiText &text);
    bool Button3Allowed(const QString &login) const;
    int CheckedPriceSource() const;
    std::array<QPushButton *, 3> DirectionButtons() const;
    void SetPriceRadios(int source);
    void ShowOut010Source(int source);
    // The SSV minimum the label shows and the save takes; raises the live bar to it.
    void ShowSsvMin(int value);

    INrgHost *host_;
    Clock *clock_ = nullptr;
    std::array<std::array<QCheckBox *, OptionRows>, RelayColumns> relayOptions_{};
    quint64 marketRequest_ = 0;
    bool readBackOfSave_ = false;  // the next read is the read-back of a save
    int ssvMin_ = 0;               // may lie outside the slider's limits: as stored
    // The status line actions of the running (or last) read and save.
    TStatusAction readStatus_;
    TStatusAction saveStatus_;
};

}  // namespace vantorel
