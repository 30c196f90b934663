#pragma once
// The OPTIONS tab page: the inverter and BMS settings of the current account, read from the
// server and shown with the brand option blocks, and the per-account snapshot of the inverter
// controls. Every control carries its given object name. The page reaches the main window only
// through IOptionsHost and its signals.
#include "common/AppConfig.h"
#include "common/StatusLine.h"
#include "monitoring/AnrAsyncIO.h"
#include "settings/BMSParamText.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterOptionsSnapshot.h"
#include "settings/InverterParamText.h"
#include "widgets/WindowSetup.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QThreadPool;

namespace vantorel {

struct TOptionsLook;
struct TOptionsTabInput;

// What the page needs from the main window.
class IOptionsHost {
public:
    virtual ~IOptionsHost() = default;
    virtual bool AppClosing() const = 0;
    virtual bool IsLoginOK() const = 0;
    virtual bool NrgSaving() const = 0;
    // The main connection's settings, for the reads' own connections.
    virtual TDatabaseConfig Database() const = 0;
    // Major firmware version of the account's controller (its last live reading).
    virtual int FirmwareMajor(int account) const = 0;
    virtual TStatusLine &StatusLine() = 0;  // Info_Label
    // Direct mode: asks the account's controller for "ipar" or "bpar"; the reply comes back
    // through ApplyInverterParameters / ApplyBmsParameters.
    virtual void SendDirectCommand(int account, const QString &command) = 0;
};

class TOptionsTab : public QWidget {
    Q_OBJECT
public:
    TOptionsTab(IOptionsHost *host, QWidget *parent = nullptr);
    ~TOptionsTab() override;

    // Places left for the main window: the account radio buttons and the Wi-Fi set-up group.
    QWidget *AccountRadioHost = nullptr;
    QWidget *WiFiSetupHost = nullptr;
    // The FoxESS memo; the main window puts it on its own tab (TabItemFox).
    QPlainTextEdit *MemoFox = nullptr;

    // --- inverter group ---
    QGroupBox *GroupBox4 = nullptr;
    QComboBox *ComboINVProtocol = nullptr;
    // Says that a brand's settings follow once the controller reports its block.
    QLabel *LabelBrandPending = nullptr;
    QComboBox *Combo_INV_Voltage = nullptr;
    QComboBox *ComboINV0_232_1_485 = nullptr;
    QLineEdit *Edit_Inv_Addr = nullptr;
    QCheckBox *CheckBoxInverter = nullptr;
    QCheckBox *CheckBoxPUA = nullptr;
    QCheckBox *CheckBoxGenEnabled = nullptr;
    QCheckBox *CheckBoxSOCfromInv = nullptr;
    QLabel *LabelHeatSinkValue = nullptr;  // beside Label75
    QComboBox *ComboPhaseCount = nullptr;
    QComboBox *ComboStringCount = nullptr;
    QComboBox *ComboMode = nullptr;
    QComboBox *ComboPriority = nullptr;
    QLineEdit *EditChargeVoltage = nullptr;
    QLineEdit *EditFloatVoltage = nullptr;
    QLineEdit *EditCutOFF = nullptr;
    QComboBox *ComboLowReturn = nullptr;
    QComboBox *ComboFullReturn = nullptr;
    QComboBox *ComboMaxChargingCurrent = nullptr;
    QComboBox *ComboMaxUtilityChargingCurrent = nullptr;
    QCheckBox *CheckBoxIFBAT = nullptr;
    QLineEdit *EditIFBAT = nullptr;
    QComboBox *ComboMaxChargingCurrentIFBAT = nullptr;
    QPushButton *Button5 = nullptr;  // inverter save
    // Tariffs 1 and 2 (index 0, 1).
    std::array<QCheckBox *, 2> CheckBoxTaryfa{}, CheckBoxBuySOC{}, CheckBoxBuyPrice{}, CheckBoxSell{},
        CheckBoxSellSOC{}, CheckBoxSellPrice{};
    std::array<QComboBox *, 2> ComboChargeON{}, ComboChargeOFF{}, ComboTariffCurrent{}, ComboBuySOC{},
        ComboSellFrom{}, ComboSellTo{}, ComboSellCurrent{}, ComboSellSOC{};
    std::array<QLineEdit *, 2> EditBuyPrice{}, EditSellPrice{};

    // --- BMS group ---
    QGroupBox *GroupBox5 = nullptr;
    QLineEdit *EditBMScellOvervoltage = nullptr;
    QLineEdit *EditBMSCellOvRelease = nullptr;
    QLineEdit *EditBMSCellUndervoltage = nullptr;
    QLineEdit *EditBMSCellUVRelease = nullptr;
    QLineEdit *EditBMSPackOvervoltage = nullptr;
    QLineEdit *EditBMSPackOvRelease = nullptr;
    QCheckBox *CheckBoxActiveSOC = nullptr;
    QLineEdit *ActiveOFF = nullptr;
    QCheckBox *CheckBoxActiveMaxVolt = nullptr;
    QLineEdit *EditActiveMaxCell = nullptr;
    QLineEdit *EditCellCount = nullptr;
    QLineEdit *EditNominalCapacity = nullptr;
    QCheckBox *CheckBoxBMS = nullptr;
    QLineEdit *Edit_BMS_Addr = nullptr;
    QComboBox *ComboBatType = nullptr;
    QCheckBox *CheckBoxBMSExpander = nullptr;
    std::array<QLineEdit *, 4> EditExpAddr{};
    QPushButton *Button6 = nullptr;  // BMS save

    // --- state ---
    QString FInvOptionsLogin;  // login whose inverter settings the tab holds
    bool Init_INV_Settings = false;
    bool Inverter_Connected = false;
    QString FBMSLoadedLogin;  // login whose BMS text was applied
    QString FX4OptionsLogin;  // login whose BMS text held a valid expansion block
    int BMS_TYPE = 0;
    bool Init_BMS_Settings = false;
    bool BMS_connected = false;
    TBrandState Brand;
    TRequestRef FInverterRead, FBMSRead;

    // --- reads (the current account) ---
    void Get_MYSQL_INV_Parameters(int account);
    void ReadSelectedInverterAsync();
    void Get_MYSQL_BMS_Parameters(int account);
    void CancelInverterRead();
    void CancelBmsRead();

    // --- apply ---
    // A read text of the account: decoded against the tab's state and applied.
    void ApplyInverterParameters(int account, const QString &text);
    // The same in steps, for decoders of their own: false when the account is not the shown
    // one; otherwise the tab holds the account's state and the decode may start from
    // CollectInverterSettings().
    bool BeginInverterApply(int account);
    // `brandData` is the text in which the brand blocks are sought; none: no brand reader runs.
    void ApplyInverterRead(const TInverterReadResult &read, std::optional<QStringView> brandData);
    void ApplyBmsParameters(const QString &text, const QString &login);
    void ApplyBmsRead(const TBmsReadResult &read, const QString &login);

    // --- the tab's values, for the save ---
    TInverterSettings CollectInverterSettings() const;
    TBmsSettings CollectBmsSettings() const;
    TBrandTabValues CollectBrandTabValues() const;
    void ShowInverterSettings(const TInverterSettings &s);
    void ShowBmsSettings(const TBmsSettings &s);
    // The expansion port edit 1..4 (any other number: port 4).
    QLineEdit *X4AddressEdit(int port) const;

    // The inverter's heat sink temperature of the current account, as the data tab shows it.
    void ShowHeatSink(const QString &text);

    // --- update routines ---
    void ComboINVProtocolChange();
    // The user's choice of the battery voltage.
    void Combo_INV_VoltageChange();
    void Update_INV_SBU_Combo();
    void UpdateInverterModeLabels();
    void inv_volt_Change();
    void UpdateInverterCurrentCombos();
    void updateEnableCheckboxes();
    void UpdateTariffControls();
    void Tarifs_checkboxes_Update();
    void NeoModeChange();
    void CheckBoxInverterChange();
    void CheckBoxBMSChange();
    void CheckBoxGenEnabledChange();
    void ComboBatTypeChange();
    void ComboPhaseCountClosePopup();
    void ComboStringCountClosePopup();

    // --- per-account snapshot ---
    TInverterOptionsState CaptureInverterOptions() const;
    // False when the document is damaged (nothing applied then).
    bool RestoreInverterOptions(const QByteArray &state, const QString &login);
    void RememberInverterOptions();
    void ResetInverterAccountOptions();
    // A filed state read off the window's thread, shown when the account still shows the default.
    void RestoreFiledInverterOptions(int account, const QString &login, const QByteArray &document);
    // Snapshot files go here; tests use their own folder. Empty: no files.
    void SetDocumentsDir(const QString &dir) { documentsDir_ = dir; }
    // The reads' results and the filed states fill the tab through this gate: held while the
    // window that holds the tab has not painted since it was shown. None: at once.
    void SetFillGate(TFirstPaintGate *gate) { fillGate_ = gate; }
    // Waits for queued snapshot file writes (tests and the end of the program).
    void WaitForSnapshotWrites();
    // The default state was restored: nothing of the tab is any account's own.
    bool ShowsDefaultState() const { return showsDefault_; }

signals:
    // The protocol selection changed (by the user or by code): the plan tab's enabling follows.
    void InverterProtocolShown(int protocolIndex);
    void FoxTabVisibilityChanged(bool visible);
    // Per-account switches and counts of the account applied or edited.
    void AccountSwitchesChanged(int account, bool inverter, bool bms, bool generator);
    void AccountCountsChanged(int account, int phases, int strings);
    // DATA tab: the cell bars' range follows the battery type (0 LifePo4, 1 Li-Ion).
    void BatteryTypeChanged(int batteryType);
    // A choice the local settings store keeps was made by the user.
    void StoredChoiceChanged();

private:
    void BuildPage();
    // Every control of the page kept by its name, and the items each list shows.
    void KeepControls();
    void ConnectHandlers();
    QWidget *Control(const QString &name) const;
    // A list takes new items in one step, and only when they differ from those it shows.
    void SetList(QComboBox *box, const TChoiceList &list);
    TChoiceList ListOf(const QComboBox *box) const;
    void ApplyLook(const TOptionsLook &look);
    void ApplyBrandView(const TBrandView &view);
    void RunBrandReader(QStringView data);
    TOptionsTabInput LookInput() const;
    int CurrentProtocol() const;
    int OptionsAccount() const;
    void EmitAccountCopies(int account);
    void SetDefaultState();
    QString FilePath(const QString &login) const;
    void Fill(std::function<void()> work);
    void ShowControlState(const TOptionsControlState &state);
    // The values shown as read (or restored), kept with the protocol, battery voltage and port
    // they were read under; the user's way back to that choice shows them again. The state kept.
    const TInverterOptionsState &KeepReadValues();
    // The state shown, filed for the login shown.
    void RememberInverterOptions(const TInverterOptionsState &state);
    void ShowReadValuesAtReadChoice();

    IOptionsHost *host_ = nullptr;
    QHash<QString, QWidget *> controls_;
    mutable QHash<QString, QPointer<QWidget>> outsideControls_;
    QHash<const QComboBox *, QVector<TCodeItem>> listItems_;
    QVector<QCheckBox *> checkBoxes_;
    QString documentsDir_;
    QPointer<TFirstPaintGate> fillGate_;
    // One thread reads and writes the snapshot files, in the order asked.
    QThreadPool *snapshotFiles_ = nullptr;
    // The state last remembered, with its document as filed.
    struct TRememberedState {
        QString login;
        QString path;
        TInverterOptionsState state;
        QByteArray document;
    } remembered_;
    std::array<QString, 3> FInvAccountLogins;
    std::array<QByteArray, 3> FInvAccountStates;
    QByteArray FInvDefaultState;
    bool showsDefault_ = false;
    // The protocol under which the inverter values shown were read, restored or chosen.
    int valuesProtocol_ = -1;
    struct TReadChoice {
        int protocol = -1;
        int voltage = -1;
        int port = -1;
        TInverterOptionsState state;
    };
    std::optional<TReadChoice> readChoice_;
};

}  // namespace vantorel
