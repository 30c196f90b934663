/*
 * Builds the plan configuration section, made of a settings card, a relay map card, a location
 * card, a save button and an answer label, and registers it with the tab. Through a config seam
 * installed on the tab's loader, full loads reset or apply the configuration. TakeControls reads
 * every widget into a TRDNConfigControls and ShowControls writes one back; ApplyConfigPacket and
 * ResetAIConfig both work through this pair. A save click runs SaveAIConfig, which checks the
 * loaded login and the MySQL busy flag, takes that flag and starts an asynchronous save. SaveDone
 * releases the flag, asks for the new plan, records the outcome for each account and starts a
 * one-second timer that restores the button text.
 */
#include "charts/ui/RDNConfigSection.h"

#include "charts/PlanPackets.h"
#include "charts/RDNDataLoad.h"
#include "charts/ui/LocationMapForm.h"
#include "charts/ui/RDNLiveGauges.h"
#include "charts/ui/RDNTab.h"
#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "widgets/KeepInView.h"
#include "widgets/Language.h"
#include "widgets/WindowSetup.h"
#include "widgets/WrapCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Index i here matches index i of SwitchBoxes(); the constructor, ShowControls and TakeControls
// all pair bits and boxes by that shared index.
constexpr quint16 SwitchBits[8] = {SwitchDontSale,      SwitchSale,           SwitchDontBuyAbove,   SwitchBuyBelow,
                                   SwitchEnableBattery, SwitchEnableHeater,   SwitchEnablePVExport, SwitchEnableArbitrage};

// A card whose title takes its text from the hint table.
QFrame *NewCard(const QString &name, const QString &titleName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("planCard", true);
    // The title is the layout's first widget, and callers append their content after it.
    // BuildRelayMap later finds the title by its object name.
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    QLabel *title = NewLabel(titleName, QString(), card);
    title->setWordWrap(true);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    return card;
}

QComboBox *NewCombo(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    // The combo's width is based on six characters rather than its longest item, so long names do
    // not widen the narrow page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    return combo;
}

template <typename T>
void ShowBilingual(T *control, const TBiText &text)
{
    // The hint holds both languages joined by '|', while the text shows the current language now;
    // a later language pass can then re-show the control from the hint.
    control->setProperty("hint", text.pl + u'|' + text.en);
    control->setText(L(text));
}

void SelectIndex(QComboBox *combo, int index)
{
    // Clamps into [-1, count-1]: a stored 9 on the seven-item tariff combo selects item 6, and any
    // negative value clears the selection.
    combo->setCurrentIndex(qBound(-1, index, combo->count() - 1));
}

// Where an account's save answers are kept: 1..3, and 0 for no account.
size_t AnswerSlot(int account)
{
    // Any account outside 1..3, for example 5, shares slot 0.
    return account >= 1 && account <= 3 ? size_t(account) : 0;
}

}  // namespace

// Order matters: the cards, button and label exist before registration and the seam; the widget
// scan comes after AddConfigSection; and the start switches are written after ResetAIConfig so
// they win over its values.
TRDNConfigSection::TRDNConfigSection(TRDNTab &tab, IRDNHost &host, IRDNConfigHost &configHost)
    : QWidget(nullptr), tab_(tab), host_(host), configHost_(configHost)
{
    setObjectName(QStringLiteral("RDNConfigSection"));
    // The plan cards are dark in every style: the switches on them need the cards' light text.
    setStyleSheet(QStringLiteral("QCheckBox { color: #EAF2FA; } QCheckBox:disabled { color: #7D8FA3; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(BuildSettings());
    layout->addWidget(BuildRelayMap());
    layout->addWidget(BuildLocation());
    AISaveConfigButton = new QPushButton(this);
    AISaveConfigButton->setObjectName(QStringLiteral("AISaveConfigButton"));
    AISaveConfigButton->setMinimumHeight(34);
    // Passes the button itself, because AISaveConfigButtonClick needs a QPushButton as its sender
    // and returns without one.
    connect(AISaveConfigButton, &QPushButton::clicked, this, [this] { AISaveConfigButtonClick(AISaveConfigButton); });
    layout->addWidget(AISaveConfigButton);
    // Where the user looks after the click; the plan loads that follow write the tab's data
    // status, never this.
    AISaveStatus = NewLabel(QStringLiteral("AISaveStatus"), QString(), this);
    AISaveStatus->setWordWrap(true);
    layout->addWidget(AISaveStatus);

    // Its messages are refusals (a relay taken twice) and failures (the location picker).
    present_ = [this](const QString &text) {
        OpenMessageBox(window(), QMessageBox::Warning, QStringLiteral("Vantorel"), text);
    };
    tab.AddConfigSection(this);
    // SaveLine uses this on AISaveStatus whenever a newly shown answer appears under the button.
    answerInView_ = new TKeepInView(AISaveStatus);

    TRDNConfigSeam seam;
    seam.BeforeFullLoad = [this] {
        // The inverter control is unchecked before the enabling rules run for the incoming
        // account.
        CheckBoxRDNInverterControl->setChecked(false);
        UpdateRDNControlsEnabled();
        // Another account may be shown: its own answer, or none.
        ShowSaveAnswer();
    };
    seam.ApplyConfig = [this](const TRDNConfig &config) { ApplyConfigPacket(config); };
    seam.ResetConfig = [this] {
        // A new account starts from no relay map: it must not inherit the previous account's.
        ShowRelays(TRelaySection{});
        ResetAIConfig();
    };
    seam.AfterLoad = [this] { UpdateRDNControlsEnabled(); };
    tab.Loader().SetConfigSeam(std::move(seam));

    // Every edit, check box and button of the page, kept for the enabling rules.
    for (QWidget *w : tab.findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QPushButton *>(w)) loginControls_ << w;
    }
    ApplyBilingualTextsTo(this, IsEN());
    ResetAIConfig();
    const auto boxes = SwitchBoxes();
    // Overrides the switch states that ResetAIConfig just showed with the StartSwitches bits.
    for (int i = 0; i < 8; ++i) boxes[size_t(i)]->setChecked(StartSwitches & SwitchBits[i]);
    // Runs last, so the enabling rules can disable controls or clear the sale switches over the
    // initial state.
    UpdateRDNControlsEnabled();
}

QWidget *TRDNConfigSection::BuildSettings()
{
    QFrame *card = NewCard(QStringLiteral("AICardSettings"), QStringLiteral("AICardSettingsTitle"), this);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    int row = 0;
    // Captions come from the plan host's hint table by the labels' names.
    auto edit = [&](QLineEdit *&target, const char *name, const char *label) {
        target = new QLineEdit(card);
        target->setObjectName(QLatin1String(name));
        auto *caption = NewLabel(QLatin1String(label), QString(), card);
        caption->setWordWrap(true);
        grid->addWidget(caption, row, 0);
        grid->addWidget(target, row++, 1);
    };
    edit(EditPVPower, "EditPVPower", "LabelEditPV");
    edit(EditPojemnoscMagazynu, "EditPojemnoscMagazynu", "LabelEditBattery");
    edit(Editbattery_min_soc_percent, "Editbattery_min_soc_percent", "LabelEditMinSoc");
    edit(EditChargeAmpsMin, "EditChargeAmpsMin", "LabelEditChargeMin");
    edit(EditChargeAmpsMax, "EditChargeAmpsMax", "LabelEditChargeMax");
    edit(EditSellPowerMin, "EditSellPowerMin", "LabelEditSellMin");
    edit(EditSellPowerMax, "EditSellPowerMax", "LabelEditSellMax");
    edit(EditMocGrzalki, "EditMocGrzalki", "LabelEditHeater");
    edit(EditBuforSize, "EditBuforSize", "LabelEditBuffer");
    edit(EditTargetWaterTemp, "EditTargetWaterTemp", "LabelEditWaterTarget");
    edit(EditRDN_Min_Price, "EditRDN_Min_Price", "LabelEditRdnBuy");
    edit(EditRDN_Sale_Price, "EditRDN_Sale_Price", "LabelEditRdnSell");
    edit(EditDontBuyAbove, "EditDontBuyAbove", "LabelEditDontBuy");
    edit(EditBuyBelow, "EditBuyBelow", "LabelEditBuyBelow");
    // Connects a signal to a signal: a finished edit and ShowControls both emit
    // TargetWaterTempShown, so its listeners hear user edits and loads alike.
    connect(EditTargetWaterTemp, &QLineEdit::editingFinished, this, &TRDNConfigSection::TargetWaterTempShown);
    // The static cast holds because NewCard always gives the card a QVBoxLayout.
    static_cast<QVBoxLayout *>(card->layout())->addLayout(grid);

    // Item positions are the stored values: TakeControls saves currentIndex and ShowControls
    // selects by index, so reordering items changes what saved settings mean.
    ComboBoxTariff = NewCombo(QStringLiteral("ComboBoxTariff"),
                              {QStringLiteral("Taryfa G11"), QStringLiteral("Taryfa G12"), QStringLiteral("Taryfa G12w"),
                               QStringLiteral("Taryfa dynamiczna"), QStringLiteral("Taryfa G12r"), QStringLiteral("Taryfa G13"),
                               QStringLiteral("Taryfa G13s")},
                              card);
    ComboBoxDistribution = NewCombo(QStringLiteral("ComboBoxDistribution"),
                                    {QStringLiteral("Dystrybucja: G11"), QStringLiteral("Dystrybucja: G12"),
                                     QStringLiteral("Dystrybucja: G12W")},
                                    card);
    // The operator is stored one-based: TakeControls adds 1 to the index and ShowControls
    // subtracts it.
    ComboBoxDistributionOperator = NewCombo(QStringLiteral("ComboBoxDistributionOperator"),
                                            {QStringLiteral("Tauron Dystrybucja"), QStringLiteral("Enea Operator"),
                                             QStringLiteral("Energa-Operator"), QStringLiteral("PGE Dystrybucja"),
                                             QStringLiteral("Stoen Operator"), QStringLiteral("Inny operator")},
                                            card);
    ComboBoxStrategy = NewCombo(QStringLiteral("ComboBoxStrategy"),
                                {QStringLiteral("Strategia: najnizszy rachunek"), QStringLiteral("Strategia: autokonsumpcja"),
                                 QStringLiteral("Strategia: maksymalny zysk"), QStringLiteral("Strategia: komfort CWU"),
                                 QStringLiteral("Strategia: ochrona baterii")},
                                card);
    for (QComboBox *combo : {ComboBoxTariff, ComboBoxDistribution, ComboBoxDistributionOperator, ComboBoxStrategy}) {
        card->layout()->addWidget(combo);
    }

    // Long captions wrap: the page is as narrow as the main window.
    auto check = [&](QCheckBox *&target, const char *name) {
        // Created without text; the bilingual pass fills the captions by object name.
        target = new TWrapCheckBox(QString(), card);
        target->setObjectName(QLatin1String(name));
        card->layout()->addWidget(target);
    };
    check(CheckBoxDontSale, "CheckBoxDontSale");
    check(CheckBoxSale, "CheckBoxSale");
    check(CheckBoxDontBuyAbove, "CheckBoxDontBuyAbove");
    check(CheckBoxBuyBelow, "CheckBoxBuyBelow");
    check(CheckBoxEnableBattery, "CheckBoxEnableBattery");
    check(CheckBoxEnableHeater, "CheckBoxEnableHeater");
    check(CheckBoxEnablePVExport, "CheckBoxEnablePVExport");
    check(CheckBoxEnableArbitrage, "CheckBoxEnableArbitrage");
    return card;
}

QWidget *TRDNConfigSection::BuildRelayMap()
{
    QFrame *card = NewCard(QStringLiteral("RDNRelayMapCard"), QStringLiteral("RDNRelayMapTitle"), this);
    // Kept so UpdateRDNControlsEnabled can change the title's text as the state changes.
    RDNRelayMapTitle = card->findChild<QLabel *>(QStringLiteral("RDNRelayMapTitle"));
    auto *grid = new QGridLayout;
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    // Row i takes PlanActions()[i] for its names. Box 0 gets its own item list, and the same i ==
    // 0 flag is passed again in ShowRelays and TakeControls.
    for (int i = 0; i < RelayBoxCount; ++i) {
        const TPlanAction &action = PlanActions()[size_t(i)];
        grid->addWidget(NewLabel(QStringLiteral("RDNRelayText") + action.Letters, QString(), card), i, 0);
        QComboBox *combo = NewCombo(QStringLiteral("RDNRelayCombo") + action.Letters, RelayComboItems(i == 0), card);
        // Only a user's choice is checked against the other boxes; the load sets them quietly.
        connect(combo, &QComboBox::activated, this, [this, i] { RDNRelayComboChange(i); });
        RelayCombos[size_t(i)] = combo;
        grid->addWidget(combo, i, 1);
    }
    static_cast<QVBoxLayout *>(card->layout())->addLayout(grid);
    CheckBoxRDNInverterControl = new TWrapCheckBox(QString(), card);
    CheckBoxRDNInverterControl->setObjectName(QStringLiteral("CheckBoxRDNInverterControl"));
    card->layout()->addWidget(CheckBoxRDNInverterControl);
    return card;
}

QWidget *TRDNConfigSection::BuildLocation()
{
    QFrame *card = NewCard(QStringLiteral("AICardOverview"), QStringLiteral("AICardOverviewTitle"), this);
    AILocationName = NewLabel(QStringLiteral("AILocationName"), QString(), card);
    // A place's name with its region and country takes more than the tab's width.
    WrapWithinWidth(AILocationName);
    AILocationCoords = NewLabel(QStringLiteral("AILocationCoords"), QString(), card);
    AIChooseLocationButton = new QPushButton(card);
    AIChooseLocationButton->setObjectName(QStringLiteral("AIChooseLocationButton"));
    connect(AIChooseLocationButton, &QPushButton::clicked, this, &TRDNConfigSection::AIChooseLocationButtonClick);
    for (QWidget *w : std::initializer_list<QWidget *>{AILocationName, AILocationCoords, AIChooseLocationButton}) {
        card->layout()->addWidget(w);
    }
    return card;
}

std::array<QCheckBox *, 8> TRDNConfigSection::SwitchBoxes() const
{
    return {CheckBoxDontSale,      CheckBoxSale,         CheckBoxDontBuyAbove,   CheckBoxBuyBelow,
            CheckBoxEnableBattery, CheckBoxEnableHeater, CheckBoxEnablePVExport, CheckBoxEnableArbitrage};
}

void TRDNConfigSection::ShowControls(const TRDNConfigControls &k)
{
    // The same fourteen edit-to-field pairs that TakeControls reads, written in one loop.
    const std::pair<QLineEdit *, const QString *> edits[] = {
        {EditPVPower, &k.PVPower},         {EditPojemnoscMagazynu, &k.BatteryCapacity},
        {Editbattery_min_soc_percent, &k.MinSOC}, {EditChargeAmpsMin, &k.ChargeMin},
        {EditChargeAmpsMax, &k.ChargeMax}, {EditSellPowerMin, &k.SellMin},
        {EditSellPowerMax, &k.SellMax},    {EditMocGrzalki, &k.HeaterPower},
        {EditBuforSize, &k.BufferSize},    {EditTargetWaterTemp, &k.TargetWaterTemp},
        {EditRDN_Min_Price, &k.MinPrice},  {EditRDN_Sale_Price, &k.SalePrice},
        {EditDontBuyAbove, &k.DontBuyAbove}, {EditBuyBelow, &k.BuyBelow}};
    for (const auto &[edit, text] : edits) edit->setText(*text);
    SelectIndex(ComboBoxTariff, k.Tariff);
    SelectIndex(ComboBoxStrategy, k.Strategy);
    SelectIndex(ComboBoxDistribution, k.Distribution);
    // Stored 3 selects item 2; a stored 0 becomes -1 and leaves no operator selected.
    SelectIndex(ComboBoxDistributionOperator, k.DistributionOperator - 1);
    const auto boxes = SwitchBoxes();
    for (int i = 0; i < 8; ++i) boxes[size_t(i)]->setChecked(k.CheckedSwitches & SwitchBits[i]);
    // The live gauges may be absent; only then is their maximum temperature label left untouched.
    if (TRDNLiveGauges *gauges = tab_.LiveGauges()) gauges->LblTempMax->setText(k.TargetWaterTemp);
    emit TargetWaterTempShown();
}

void TRDNConfigSection::ShowRelays(const TRelaySection &relays)
{
    for (int i = 0; i < RelayBoxCount; ++i) {
        QComboBox *combo = RelayCombos[size_t(i)];
        const int index = combo->findText(RelayItemText(relays.Codes[size_t(i)], i == 0));
        // A code whose text is not among the items falls back to item 0.
        combo->setCurrentIndex(index < 0 ? 0 : index);
    }
    CheckBoxRDNInverterControl->setChecked(relays.InverterControl);
    if (TRDNLiveGauges *gauges = tab_.LiveGauges()) {
        // Only sensors 1 to 3 select a radio button (index 0 to 2); any other value leaves the
        // radios as they are.
        if (relays.Sensor >= 1 && relays.Sensor <= 3) gauges->RadioButtonT[size_t(relays.Sensor - 1)]->setChecked(true);
    }
}

void TRDNConfigSection::ShowLocation()
{
    AILocationName->setText(location_.Name);
    AILocationCoords->setText(RDNLocationCoordsText(location_));
}

void TRDNConfigSection::ApplyConfigPacket(const TRDNConfig &config)
{
    // ControlsFromConfig gets the widgets' current state as its base, and the relays and location
    // are then shown from the packet itself.
    ShowControls(ControlsFromConfig(config, TakeControls()));
    ShowRelays(config.Relays);
    // Names the position generically and gives it the "auto" timezone; the location card is
    // refreshed through the member SetRDNLocation.
    SetRDNLocation(config.Latitude, config.Longitude, QStringLiteral("Pozycja instalacji"), QStringLiteral("auto"));
}

void TRDNConfigSection::ResetAIConfig()
{
    TRDNConfigControls k = TakeControls();
    ResetRDNConfigControls(k);
    ShowControls(k);
    // The plan summary is cleared for the current login, and the location is reset to an empty
    // TRDNLocation.
    tab_.Loader().UpdatePlanSummary(QString(), host_.RDNHostState().login);
    location_ = TRDNLocation{};
    ShowLocation();
}

TRDNConfigControls TRDNConfigSection::TakeControls() const
{
    TRDNConfigControls k;
    k.PVPower = EditPVPower->text();
    k.BatteryCapacity = EditPojemnoscMagazynu->text();
    k.MinSOC = Editbattery_min_soc_percent->text();
    k.ChargeMin = EditChargeAmpsMin->text();
    k.ChargeMax = EditChargeAmpsMax->text();
    k.SellMin = EditSellPowerMin->text();
    k.SellMax = EditSellPowerMax->text();
    k.HeaterPower = EditMocGrzalki->text();
    k.BufferSize = EditBuforSize->text();
    k.TargetWaterTemp = EditTargetWaterTemp->text();
    k.MinPrice = EditRDN_Min_Price->text();
    k.SalePrice = EditRDN_Sale_Price->text();
    k.DontBuyAbove = EditDontBuyAbove->text();
    k.BuyBelow = EditBuyBelow->text();
    k.Tariff = ComboBoxTariff->currentIndex();
    k.Strategy = ComboBoxStrategy->currentIndex();
    k.CheckedSwitches = 0;
    const auto boxes = SwitchBoxes();
    for (int i = 0; i < 8; ++i) {
        if (boxes[size_t(i)]->isChecked()) k.CheckedSwitches |= SwitchBits[i];
    }
    k.Latitude = location_.Latitude;
    k.Longitude = location_.Longitude;
    for (int i = 0; i < RelayBoxCount; ++i) {
        k.Relays.Codes[size_t(i)] = RelayComboCode(RelayCombos[size_t(i)]->currentText(), i == 0);
    }
    k.Relays.InverterControl = CheckBoxRDNInverterControl->isChecked();
    // Without live gauges the sensor is saved as 1.
    k.Relays.Sensor = tab_.LiveGauges() ? tab_.LiveGauges()->Sensor() : 1;
    k.Protocol = configHost_.RDNInverterProtocol();
    // An empty selection (-1) is saved as distribution 0 and operator 1.
    k.Distribution = qMax(0, ComboBoxDistribution->currentIndex());
    k.DistributionOperator = qMax(0, ComboBoxDistributionOperator->currentIndex()) + 1;
    return k;
}

void TRDNConfigSection::UpdateRDNControlsEnabled()
{
    const TRDNHostState state = host_.RDNHostState();
    const int protocol = configHost_.RDNInverterProtocol();
    // The enabling rules depend on the login state, the login whose data is loaded, the device
    // model, the inverter protocol and the SRNE readiness.
    const TRDNEnabling e = RDNControlsEnabling(state.isLoginOK, tab_.Loader().RDNLoadedLogin(), state.login,
                                               tab_.Loader().RDNDeviceModel(), protocol, configHost_.RDNSrneReady());
    for (QWidget *w : loginControls_) w->setEnabled(e.ControlsEnabled);
    // Both texts follow the state; the language walk shows them from their hints.
    ShowBilingual(RDNRelayMapTitle, e.RelayMapTitle);
    for (QComboBox *combo : RelayCombos) combo->setEnabled(e.RelayMapActive);
    // The box is unchecked before it is disabled, so a disabled inverter control is never left
    // checked.
    if (!e.InverterControlEnabled) CheckBoxRDNInverterControl->setChecked(false);
    CheckBoxRDNInverterControl->setEnabled(e.InverterControlEnabled);
    CheckBoxSale->setEnabled(e.SaleEnabled);
    // Arbitrage is enabled only while selling is; ClearSale unchecks both together.
    CheckBoxEnableArbitrage->setEnabled(CheckBoxSale->isEnabled());
    ShowBilingual(CheckBoxRDNInverterControl, e.InverterControlCaption);
    if (e.ClearSale) {
        CheckBoxSale->setChecked(false);
        CheckBoxEnableArbitrage->setChecked(false);
    }
}

void TRDNConfigSection::RDNRelayComboChange(int box)
{
    // Out-of-range boxes are ignored, and so is item 0 or no selection, which never conflicts with
    // another box.
    if (box < 0 || box >= RelayBoxCount || RelayCombos[size_t(box)]->currentIndex() <= 0) return;
    std::array<int, RelayBoxCount> indexes{};
    std::array<QString, RelayBoxCount> texts;
    for (int i = 0; i < RelayBoxCount; ++i) {
        indexes[size_t(i)] = RelayCombos[size_t(i)]->currentIndex();
        texts[size_t(i)] = RelayCombos[size_t(i)]->currentText();
    }
    const int holder = FindDuplicateRelay(indexes, texts, box);
    if (holder < 0) return;
    // When another box already holds this choice, the changed box goes back to item 0 and the
    // message names the box that holds it.
    RelayCombos[size_t(box)]->setCurrentIndex(0);
    present_(L(DuplicateRelayMessage(texts[size_t(box)], holder)));
}

void TRDNConfigSection::SetRDNLocation(double latitude, double longitude, const QString &name, const QString &timezone)
{
    // The call is qualified because an unqualified call inside this member would resolve to the
    // member itself rather than the free function.
    location_ = vantorel::SetRDNLocation(location_, latitude, longitude, name, timezone);
    ShowLocation();
}

void TRDNConfigSection::SetLocationPicker(IUrlOpener *opener, TLocationMapServer *server)
{
    // The pointers are not owned. When null, the picker falls back to DesktopUrlOpener and the
    // shared map server.
    opener_ = opener;
    server_ = server;
}

void TRDNConfigSection::AIChooseLocationButtonClick()
{
    // The picker works on local copies, so location_ changes only when it reports a choice; a
    // cancel or a picker error leaves it as it was.
    double latitude = location_.Latitude, longitude = location_.Longitude;
    QString name = location_.Name, timezone = location_.Timezone;
    try {
        const bool chosen = TLocationMapForm::Execute(window(), latitude, longitude, name, timezone,
                                                      opener_ ? *opener_ : DesktopUrlOpener(),
                                                      server_ ? *server_ : TLocationMapServer::Shared());
        if (chosen) SetRDNLocation(latitude, longitude, name, timezone);
    } catch (const TLocationPickerError &e) {
        present_(QStringLiteral("Nie można otworzyć wyboru lokalizacji: ") + e.message);
    }
}

void TRDNConfigSection::AISaveConfigButtonClick(QObject *sender)
{
    auto *button = qobject_cast<QPushButton *>(sender);
    if (!button) return;
    FAISaveButton = button;
    // The feedback timer is created on the first click and reused afterwards.
    if (!FAISaveFeedbackTimer) {
        FAISaveFeedbackTimer = new QTimer(this);
        FAISaveFeedbackTimer->setObjectName(QStringLiteral("FAISaveFeedbackTimer"));
        FAISaveFeedbackTimer->setSingleShot(true);
        FAISaveFeedbackTimer->setInterval(1000);
        connect(FAISaveFeedbackTimer, &QTimer::timeout, this, &TRDNConfigSection::AISaveFeedbackTimerTimer);
    }
    // The original caption is captured only while no feedback is showing and no save is in flight,
    // so a second click never stores the feedback text as the original.
    if (!FAISaveFeedbackTimer->isActive() && !save_) FAISaveOriginalText = button->text();
    // The OPTIONS tab's tariff switches leave selling and arbitrage to the controller.
    if (configHost_.RDNTariffSwitchChecked()) {
        CheckBoxEnableArbitrage->setChecked(false);
        CheckBoxSale->setChecked(false);
    }
    // The enabling rules run before the save, so TakeControls reads the switches as those rules
    // left them.
    UpdateRDNControlsEnabled();
    // A refused save shows failure feedback at once; a started one gets its feedback from
    // SaveDone.
    if (!SaveAIConfig()) SaveFeedback(TRDNSaveEnd::Failed);
}

bool TRDNConfigSection::SaveAIConfig()
{
    const TRDNHostState state = host_.RDNHostState();
    const QString loaded = tab_.Loader().RDNLoadedLogin();
    // Refuses when no account's data is loaded, when the loaded login is not the current one, or
    // when the current login is not OK.
    if (loaded.isEmpty() || loaded != state.login || !state.isLoginOK) {
        BeginSaveWords(RDNSaveNotLoadedText());
        return false;
    }
    if (host_.Is_MYSQL_Busy()) {
        BeginSaveWords(RDNBusyText());
        return false;
    }
    host_.SetMySQLBusy(true);
    // Records that this section took the busy flag, so DropPendingWork releases it only in that
    // case.
    saveHoldsBusy_ = true;
    BeginSaveWords(RDNSavingText());
    TRDNSaveInput input;
    input.Login = state.login;
    input.Controls = TakeControls();
    input.PriceSource = configHost_.RDNPriceSource();
    // Account and login are captured when the save starts, so SaveDone can tell whether that
    // account is still the one shown when the save ends.
    const int account = state.account;
    const QString login = state.login;
    save_ = BeginRDNConfigSave(host_.RDNDatabase(), this, input,
                               [this, account, login](TRDNSaveEnd end, const QString &, const QString &error) {
                                   SaveDone(account, login, end, error);
                               },
                               saveClock_);
    return true;
}

void TRDNConfigSection::SaveDone(int account, const QString &login, TRDNSaveEnd end, const QString &error)
{
    // The save handle and the busy flag are released first, so the plan request and reload below
    // do not find the flag still set.
    save_.reset();
    saveHoldsBusy_ = false;
    host_.SetMySQLBusy(false);
    const TRDNHostState state = host_.RDNHostState();
    const bool stillShown = state.account == account && state.login == login;
    // The account that was saved waits for its plan, whichever is current by now. A save the
    // server may hold waits as well: the queue check then shows what the server has.
    if (end != TRDNSaveEnd::Failed) tab_.Loader().PlanRequested(account, login);
    if (stillShown && end == TRDNSaveEnd::Saved) tab_.Loader().UpdatePlanSummary(QString(), login);
    // Uses the injected clock when one is set and the system clock otherwise; the save time
    // appears only in the Saved text.
    const Clock &clock = saveClock_ ? *saveClock_ : Clock::System();
    const TBiText outcome = end == TRDNSaveEnd::Saved             ? RDNSavedText(clock.Now())
                            : end == TRDNSaveEnd::SentUnconfirmed ? RDNSentUnconfirmedText()
                                                                  : RDNSaveErrorText(error);
    // Under the button it stays the saved account's, shown whenever that account is.
    saveStatus_.Show(outcome);
    // Another account is shown now: an outcome on the main window's line would read as its own.
    mainSaveStatus_.Show(stillShown ? outcome : TBiText{});
    SaveFeedback(end);
    // A load of another account that met the busy flag meanwhile is made now.
    if (!stillShown && state.isLoginOK && state.rdnTabShown && tab_.Loader().RDNLoadedLogin() != state.login
        && !tab_.Loader().LoadInFlight()) {
        tab_.Loader().ReloadRDNData();
    }
    // Reports true only for Saved; SentUnconfirmed and Failed both report false.
    emit SaveFinished(end == TRDNSaveEnd::Saved);
}

TStatusLine &TRDNConfigSection::SaveLine(int account, const QString &login)
{
    const size_t slot = AnswerSlot(account);
    TSaveAnswer &answer = saveAnswers_[slot];
    // A slot's line is rebuilt whenever a different login uses it. For account 2, a save as one
    // login and then as another replaces the line and drops the first login's text.
    if (!answer.line || answer.login != login) {
        answer.login = login;
        answer.text = {};
        answer.line = std::make_unique<TStatusLine>([this, slot](const TBiText &text) {
            // The callback stores the text in its slot and then re-shows the label, which shows it
            // only if that account and login are the ones now current.
            saveAnswers_[slot].text = text;
            ShowSaveAnswer();
            // A new answer shown is where the user looks after the click.
            if (!text.IsEmpty() && BilingualCaption(AISaveStatus) == text) answerInView_->Show();
        });
    }
    return *answer.line;
}

void TRDNConfigSection::BeginSaveWords(const TBiText &text)
{
    const TRDNHostState state = host_.RDNHostState();
    // Both lines begin with the same words; the returned handles are what SaveDone later shows the
    // outcome through.
    saveStatus_ = SaveLine(state.account, state.login).Begin(text);
    mainSaveStatus_ = configHost_.StatusLine().Begin(text);
}

void TRDNConfigSection::ShowSaveAnswer()
{
    const TRDNHostState state = host_.RDNHostState();
    const TSaveAnswer &answer = saveAnswers_[AnswerSlot(state.account)];
    // A slot's answer is shown only for the login that wrote it; any other login sees an empty
    // label.
    SetBilingualCaption(AISaveStatus, answer.line && answer.login == state.login ? answer.text : TBiText{});
}

void TRDNConfigSection::SaveFeedback(TRDNSaveEnd end)
{
    // The button may be null. Restarting the timer means a repeated outcome keeps the feedback for
    // a further second.
    if (FAISaveButton) FAISaveButton->setText(RDNSaveButtonText(end));
    // The timer exists here because every path to SaveFeedback starts from
    // AISaveConfigButtonClick, which creates it.
    FAISaveFeedbackTimer->start();
}

void TRDNConfigSection::AISaveFeedbackTimerTimer()
{
    FAISaveFeedbackTimer->stop();
    // Puts back the caption captured before the first feedback.
    if (FAISaveButton) FAISaveButton->setText(FAISaveOriginalText);
}

void TRDNConfigSection::DropPendingWork()
{
    // Cancels and drops any save in flight, and releases the busy flag only when this section's
    // save had taken it.
    if (save_) save_->Cancel();
    save_.reset();
    if (saveHoldsBusy_) host_.SetMySQLBusy(false);
    saveHoldsBusy_ = false;
}

}  // namespace vantorel
