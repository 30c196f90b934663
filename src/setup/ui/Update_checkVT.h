#pragma once
// The update window: the application's version and installer download, the controller's
// firmware against the server's list with the upload through the Wi-Fi module, the Wi-Fi
// module's version and its remote update, configuration mode and the expansion BMS update.
// Every wait (database, file server, network name, device) runs on a pool task; results come
// back to this window through the checked hand-over.
#include "common/AppConfig.h"
#include "setup/FirmwareUploadJob.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateHost.h"

#include <QWidget>
#include <atomic>
#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vantorel {

class Clock;
class IWiFiSsidSource;
class TSettingsStore;
class TUpdateChecker;

class TFormUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TFormUpdate(QWidget *parent = nullptr);
    ~TFormUpdate() override;

    // The main window's side, the check and the settings store (for the cache).
    void Attach(IUpdateHost *host, TUpdateChecker *checker, TSettingsStore *store);
    // Tests: the network name source, the clock of the waits and the upload's timings.
    void SetSsidSource(std::shared_ptr<IWiFiSsidSource> source) { ssid_ = std::move(source); }
    void SetClock(Clock *clock);
    void SetUploadTimings(const TUploadTimings &timings) { timings_ = timings; }
    void SetDownloadLimits(const TFtpLimits &limits) { downloadLimits_ = limits; }
    // Where messages go instead of message boxes; tests collect them.
    void SetMessagePresenter(std::function<void(const QString &)> presenter);

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *downProgressBar = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QLabel *LabelFirmware = nullptr;
    QPushButton *ButtonDF = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QProgressBar *ProgressBarFirmware = nullptr;
    QLabel *Labelproc = nullptr;
    QProgressBar *ProgressBarFirmware2 = nullptr;
    QLabel *Labelproc2 = nullptr;
    QPushButton *Button_ConfigON = nullptr;
    QPushButton *Button_ConfigOFF = nullptr;
    QPushButton *ButtonX4Update = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QLabel *LabelWiFiFirmwareVersion = nullptr;
    QTableWidget *StringGrid2 = nullptr;
    QLabel *LabelESPFirmware = nullptr;
    QPushButton *ButtonEF = nullptr;
    QPushButton *Button5 = nullptr;

    // The values shown: the check's and the cache's (Part of the main window's state).
    const TCachedUpdateView &View() const { return view_; }
    QString localfile;
    int Selected_Firmware_Row = 5;
    bool Firmware_other_File_Is_Checked = false;
    bool ProgrammingUncertain() const { return *FProgrammingUncertain; }

    void ApplyUpdateCheckUI(const TUpdateCheckResult &result);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // A local file chosen (the file dialog's answer).
    void ChooseLocalFile(const QString &path);
    void StringGrid1SelectCell(int row);
    void StringGrid2SelectCell(int row);
    void ButtonDFClick();
    void Button_ConfigONClick();
    void Button_ConfigOFFClick();
    void ButtonEFClick();
    void ButtonX4UpdateClick();
    // Sends the expansion BMS request after the confirmation.
    void ConfirmExpansionUpdate(const QString &login);

signals:
    // A background step of the window ended (tests wait on it).
    void WorkDone(const QString &what);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void Message(const QString &text, TMessageKind kind);
    // The server's lists; a choice of a row whose cells change goes.
    void FillFirmwareGrid();
    void FillWiFiModuleGrid(const TUpdateInfo &info);
    // The Wi-Fi module row's first cell in the language chosen.
    void ShowWiFiModuleCell();
    // No firmware (row or file) chosen, and no Wi-Fi module update offered.
    void DropFirmwareChoice();
    void DropWiFiModuleChoice();
    void WriteConfigMode(bool on);
    TUpdateHostState HostState() const;

    IUpdateHost *host_ = nullptr;
    TUpdateChecker *checker_ = nullptr;
    TSettingsStore *store_ = nullptr;
    std::shared_ptr<IWiFiSsidSource> ssid_;
    Clock *clock_ = nullptr;
    TUploadTimings timings_;
    TCachedUpdateView view_;
    TBiText wifiModuleCell_;
    std::shared_ptr<std::atomic<bool>> FProgrammingUncertain;
    std::function<void(const QString &)> presenter_;
    TFtpLimits downloadLimits_ = kInstallerDownloadLimits;
    TFtpCancel download_;  // set while the installer comes down
};

}  // namespace vantorel
