#pragma once
// The HALMIRA recuperator tab. The window keeps it hidden; its controls build the host
// controller's settings text, which is written with the controller's confirmation, and reset the
// filter alarm.
#include "common/AppConfig.h"
#include "common/StatusLine.h"
#include "monitoring/AnrAsyncIO.h"
#include "settings/RecuperatorText.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel {

// What the tab needs of the main window.
class IRecuperatorHost {
public:
    virtual ~IRecuperatorHost() = default;
    // Closing, or the data module is not there yet: nothing is sent.
    virtual bool CanSend() const = 0;
    virtual TDatabaseConfig Database() const = 0;
    // Account 1's login as typed in the login window.
    virtual QString Account1Login() const = 0;
    virtual void PausePoll() = 0;
    virtual void ResumePoll() = 0;
    virtual TStatusLine &StatusLine() = 0;  // Info_Label
    virtual int LanguageIndex() const = 0;
    // The NRG tab's group that stays disabled while a host text is written (may be null).
    virtual QWidget *NrgGroup() const = 0;
    virtual Clock *WriteClock() const = 0;
};

class TRecuperatorTab : public QWidget {
    Q_OBJECT
public:
    TRecuperatorTab(IRecuperatorHost &host, QWidget *parent);

    QComboBox *ComboRekuMode = nullptr;
    QCheckBox *CheckBoxExpander = nullptr;
    QCheckBox *SwitchBypass = nullptr, *SwitchREL1 = nullptr, *SwitchREL2 = nullptr, *SwitchSSR1 = nullptr,
              *SwitchSSR2 = nullptr, *SwitchOZON = nullptr, *CheckBoxAutoBypass = nullptr;
    QLineEdit *EditSummerTemp = nullptr, *EditBacklight = nullptr, *EditGrzalkaTemp = nullptr;
    QComboBox *ComboBoxScreenSaver = nullptr, *ComboBoxDefrosing = nullptr, *ComboBoxSummerMode = nullptr,
              *ComboAutoGrzalka = nullptr;
    QLabel *LabelJesliWiecej = nullptr;
    QPushButton *Button4 = nullptr;  // filter reset
    QPushButton *Button8 = nullptr;  // save

    // Builds the text from the controls and writes it, or keeps it for after the running write.
    void Send_MYSQL_Host_Command();
    void DispatchHostWrite();
    void ResetFilters();
    // Drops the running write and the pending text (closing).
    void CancelHostWrite();

    QString FHostPayload;
    QString FHostLogin;
    bool FHostPending = false;
    TRequestRef FHostWrite;
    TRequestRef FFilterReset;

private:
    TRecuperatorValues Values() const;
    // A user's change of a switch or list: the poll timer rests while the text is sent.
    void SendPausingPoll();
    void RestoreEnabled();
    void HostWriteFinished(THostSaveEnd end, const QString &error);

    IRecuperatorHost &host_;
    bool FHostComboEnabled = true;
    bool FHostGroupEnabled = true;
    // The newest host text's action: a write that still runs tells the outcome of the texts after it.
    TStatusAction hostStatus_;
};

}  // namespace vantorel
