#pragma once
// The configuration half of the AI plan tab: installation sizes, price limits, tariff, strategy,
// switches, relay map with inverter control, location and distribution tariff, and the save that
// queues a new plan. It plugs into the tab's data load and reads the other tabs only through
// IRDNConfigHost.
#include "charts/RDNCapabilities.h"
#include "charts/RDNConfig.h"
#include "charts/RDNConfigSave.h"
#include "common/StatusLine.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vantorel {

class IRDNHost;
class IUrlOpener;
class TKeepInView;
class TLocationMapServer;
class TRDNTab;

// What the configuration reads from the other tabs of the main window.
class IRDNConfigHost {
public:
    virtual ~IRDNConfigHost() = default;
    // Item index of the OPTIONS tab's inverter protocol list; -1 without a selection.
    virtual int RDNInverterProtocol() const = 0;
    // The SRNE options were read.
    virtual bool RDNSrneReady() const = 0;
    // Any of the OPTIONS tab's tariff switches is checked.
    virtual bool RDNTariffSwitchChecked() const = 0;
    // The NRG tab's energy price source (0 none, 1..4).
    virtual int RDNPriceSource() const = 0;
    // The main window's status line: a save is an action there as well.
    virtual TStatusLine &StatusLine() = 0;
};

class TRDNConfigSection : public QWidget {
    Q_OBJECT
public:
    // Places itself on the tab and plugs into its data load.
    TRDNConfigSection(TRDNTab &tab, IRDNHost &host, IRDNConfigHost &configHost);

    // Controls, by their names.
    QLineEdit *EditPVPower = nullptr, *EditPojemnoscMagazynu = nullptr, *Editbattery_min_soc_percent = nullptr,
              *EditChargeAmpsMin = nullptr, *EditChargeAmpsMax = nullptr, *EditSellPowerMin = nullptr,
              *EditSellPowerMax = nullptr, *EditMocGrzalki = nullptr, *EditBuforSize = nullptr,
              *EditTargetWaterTemp = nullptr, *EditRDN_Min_Price = nullptr, *EditRDN_Sale_Price = nullptr,
              *EditDontBuyAbove = nullptr, *EditBuyBelow = nullptr;
    QComboBox *ComboBoxTariff = nullptr, *ComboBoxStrategy = nullptr, *ComboBoxDistribution = nullptr,
              *ComboBoxDistributionOperator = nullptr;
    QCheckBox *CheckBoxDontSale = nullptr, *CheckBoxSale = nullptr, *CheckBoxDontBuyAbove = nullptr,
              *CheckBoxBuyBelow = nullptr, *CheckBoxEnableBattery = nullptr, *CheckBoxEnableHeater = nullptr,
              *CheckBoxEnablePVExport = nullptr, *CheckBoxEnableArbitrage = nullptr;
    QLabel *RDNRelayMapTitle = nullptr;
    QCheckBox *CheckBoxRDNInverterControl = nullptr;
    std::array<QComboBox *, RelayBoxCount> RelayCombos{};  // CW, KW, KS, MG, PV, BD, SW, SS
    QLabel *AILocationName = nullptr;
    QLabel *AILocationCoords = nullptr;
    QPushButton *AIChooseLocationButton = nullptr;
    QPushButton *AISaveConfigButton = nullptr;
    // The save's progress and outcome, under its button: kept until the next save of the account
    // shown, in the language chosen, and in view while the page is laid out again.
    QLabel *AISaveStatus = nullptr;

    // Location fields.
    const TRDNLocation &Location() const { return location_; }

    void ApplyConfigPacket(const TRDNConfig &config);
    void ResetAIConfig();
    void UpdateRDNControlsEnabled();
    void RDNRelayComboChange(int box);
    void SetRDNLocation(double latitude, double longitude, const QString &name, const QString &timezone);
    void AIChooseLocationButtonClick();
    void AISaveConfigButtonClick(QObject *sender);
    void AISaveFeedbackTimerTimer();

    // The controls' values as the save takes them.
    TRDNConfigControls TakeControls() const;
    bool SaveInFlight() const { return bool(save_); }
    // Closing: a save in flight is dropped and the shared write flag given back.
    void DropPendingWork();

    // Tests record messages, browser addresses and the packet clock instead of the real ones.
    void SetMessagePresenter(std::function<void(const QString &)> presenter) { present_ = std::move(presenter); }
    void SetLocationPicker(IUrlOpener *opener, TLocationMapServer *server);
    void SetSaveClock(const Clock *clock) { saveClock_ = clock; }

signals:
    // The target water temperature changed: the gauges are drawn against it.
    void TargetWaterTempShown();
    // A save ended (the button shows the outcome).
    void SaveFinished(bool saved);

private:
    QWidget *BuildSettings();
    QWidget *BuildRelayMap();
    QWidget *BuildLocation();
    void ShowControls(const TRDNConfigControls &controls);
    void ShowLocation();
    void ShowRelays(const TRelaySection &relays);
    // False when the save did not start (the reason is shown).
    bool SaveAIConfig();
    void SaveDone(int account, const QString &login, TRDNSaveEnd end, const QString &error);
    void SaveFeedback(TRDNSaveEnd end);
    std::array<QCheckBox *, 8> SwitchBoxes() const;
    // The line of an account's save answers (0: no account), begun afresh for another login.
    TStatusLine &SaveLine(int account, const QString &login);
    // The save starts saying `text`, under its button and on the main window's status line.
    void BeginSaveWords(const TBiText &text);
    // AISaveStatus shows the answer of the account and login shown.
    void ShowSaveAnswer();

    TRDNTab &tab_;
    IRDNHost &host_;
    IRDNConfigHost &configHost_;
    TRDNLocation location_;
    QList<QWidget *> loginControls_;  // enabled exactly while logged in
    QPointer<QPushButton> FAISaveButton;
    QString FAISaveOriginalText;
    QTimer *FAISaveFeedbackTimer = nullptr;
    TRequestRef save_;
    bool saveHoldsBusy_ = false;
    // What the saves said for each account (0: none) and its login.
    struct TSaveAnswer {
        QString login;
        TBiText text;
        std::unique_ptr<TStatusLine> line;
    };
    std::array<TSaveAnswer, 4> saveAnswers_;
    TStatusAction saveStatus_;      // the newest save, under its button
    TStatusAction mainSaveStatus_;  // and on the main window's status line
    TKeepInView *answerInView_ = nullptr;
    std::function<void(const QString &)> present_;
    IUrlOpener *opener_ = nullptr;
    TLocationMapServer *server_ = nullptr;
    const Clock *saveClock_ = nullptr;
};

}  // namespace vantorel
