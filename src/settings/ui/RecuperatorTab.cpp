/*
 * Builds the recuperator's control grid, turns the controls into a host settings text and writes
 * it through BeginHostWrite, one write at a time. A user's change or the save button goes through
 * Send_MYSQL_Host_Command. It disables the mode list and the host's NRG group and keeps the newest
 * text in FHostPayload. It starts DispatchHostWrite only when no write runs. HostWriteFinished
 * then sends any text kept in the meantime, or restores the controls and shows the outcome. The
 * filter reset runs beside it with its own request.
 */
#include "settings/ui/RecuperatorTab.h"

#include "common/LanguageTables.h"
#include "monitoring/StartupLog.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantorel {

namespace {

// Sets the object name and hands the control back, so each control is made, named and stored in
// one expression.
template <typename T>
T *Named(T *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

}  // namespace

TRecuperatorTab::TRecuperatorTab(IRecuperatorHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("RecuperatorPage"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    // A control with a caption goes in column 1 beside it, and one without spans both columns.
    // Each call takes the next row: the mode list lands in row 0 and the expander in row 1.
    auto add = [&](QWidget *caption, QWidget *control) {
        if (caption) grid->addWidget(caption, row, 0);
        grid->addWidget(control, row++, caption ? 1 : 0, 1, caption ? 1 : 2);
    };
    ComboRekuMode = Named(new QComboBox(this), "ComboRekuMode");
    ComboRekuMode->addItems({"Airing", "Party", "Open Window", "Empty House", "1 Person", "2 Persons", "3 Persons",
                             "4 Persons", "OFF"});
    add(nullptr, ComboRekuMode);
    CheckBoxExpander = Named(new QCheckBox(QStringLiteral("Expander Enabled"), this), "CheckBoxExpander");
    add(nullptr, CheckBoxExpander);
    auto sw = [&](QCheckBox *&box, const char *name, const QString &caption) {
        box = Named(new QCheckBox(caption, this), name);
        add(nullptr, box);
    };
    sw(SwitchBypass, "SwitchBypass", QStringLiteral("Bypass"));
    sw(CheckBoxAutoBypass, "CheckBoxAutoBypass", QStringLiteral("AutoBypass"));
    sw(SwitchREL1, "SwitchREL1", QStringLiteral("REL1"));
    sw(SwitchREL2, "SwitchREL2", QStringLiteral("REL2"));
    sw(SwitchSSR1, "SwitchSSR1", QStringLiteral("SSR1"));
    sw(SwitchSSR2, "SwitchSSR2", QStringLiteral("SSR2"));
    sw(SwitchOZON, "SwitchOZON", QStringLiteral("Jonizator"));
    EditSummerTemp = Named(new QLineEdit(this), "EditSummerTemp");
    add(NewLabel(QStringLiteral("LabelSummerTemp"), QStringLiteral("Summer Temp. >:"), this), EditSummerTemp);
    EditBacklight = Named(new QLineEdit(this), "EditBacklight");
    add(NewLabel(QStringLiteral("LabelBacklight"), QStringLiteral("Backlight:"), this), EditBacklight);
    ComboBoxScreenSaver = Named(new QComboBox(this), "ComboBoxScreenSaver");
    add(NewLabel(QStringLiteral("LabelScreenSaver"), QStringLiteral("Screen Saver:"), this), ComboBoxScreenSaver);
    ComboBoxDefrosing = Named(new QComboBox(this), "ComboBoxDefrosing");
    add(NewLabel(QStringLiteral("LabelDefrosing"), QStringLiteral("Defrosing:"), this), ComboBoxDefrosing);
    ComboBoxSummerMode = Named(new QComboBox(this), "ComboBoxSummerMode");
    // Starts empty; Send_MYSQL_Host_Command sets its text from the summer temperature each time a
    // text is built.
    LabelJesliWiecej = NewLabel(QStringLiteral("LabelJesliWiecej"), QString(), this);
    add(LabelJesliWiecej, ComboBoxSummerMode);
    ComboAutoGrzalka = Named(new QComboBox(this), "ComboAutoGrzalka");
    EditGrzalkaTemp = Named(new QLineEdit(this), "EditGrzalkaTemp");
    add(NewLabel(QStringLiteral("LabelAutoGrzalka"), QStringLiteral("Auto Grzalka"), this), ComboAutoGrzalka);
    add(nullptr, EditGrzalkaTemp);
    Button4 = Named(new QPushButton(QStringLiteral("Filtry RST"), this), "Button4");
    Button8 = Named(new QPushButton(QStringLiteral("Zapisz"), this), "Button8");
    add(nullptr, Button4);
    add(nullptr, Button8);
    // The stretch row below the last control keeps the rows packed at the top.
    grid->setRowStretch(row, 1);

    // Only a user's choice sends: changes made by code never reach these signals.
    connect(ComboRekuMode, &QComboBox::activated, this, [this] { SendPausingPoll(); });
    // CheckBoxAutoBypass and the lists and edits other than the mode list send nothing when they
    // change; Values reads them when the next text is built.
    for (QCheckBox *box : {SwitchBypass, SwitchREL1, SwitchREL2, SwitchSSR1, SwitchSSR2, SwitchOZON})
        connect(box, &QCheckBox::clicked, this, [this] { SendPausingPoll(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Send_MYSQL_Host_Command(); });
    connect(Button4, &QPushButton::clicked, this, [this] { ResetFilters(); });
}

TRecuperatorValues TRecuperatorTab::Values() const
{
    TRecuperatorValues v;
    v.modeIndex = ComboRekuMode->currentIndex();
    v.bypass = SwitchBypass->isChecked();
    v.autoBypass = CheckBoxAutoBypass->isChecked();
    v.heaterIndex = ComboAutoGrzalka->currentIndex();
    v.ozone = SwitchOZON->isChecked();
    v.rel1 = SwitchREL1->isChecked();
    v.rel2 = SwitchREL2->isChecked();
    v.ssr1 = SwitchSSR1->isChecked();
    v.ssr2 = SwitchSSR2->isChecked();
    v.summerTemp = EditSummerTemp->text();
    v.backlight = EditBacklight->text();
    v.heaterTemp = EditGrzalkaTemp->text();
    v.screenSaverIndex = ComboBoxScreenSaver->currentIndex();
    v.defrostIndex = ComboBoxDefrosing->currentIndex();
    v.summerModeIndex = ComboBoxSummerMode->currentIndex();
    // The language comes from the host, not from a control of this tab.
    v.languageIndex = host_.LanguageIndex();
    return v;
}

void TRecuperatorTab::SendPausingPoll()
{
    // The poll resumes as soon as Send_MYSQL_Host_Command returns, which may be before the write
    // it started has ended.
    host_.PausePoll();
    Send_MYSQL_Host_Command();
    host_.ResumePoll();
}

void TRecuperatorTab::Send_MYSQL_Host_Command()
{
    if (!host_.CanSend()) return;
    // The enabled states are taken only when no write runs. During a write both controls are
    // already disabled, and taking their states then would make RestoreEnabled leave them
    // disabled.
    if (!FHostWrite) {
        QWidget *group = host_.NrgGroup();
        FHostComboEnabled = ComboRekuMode->isEnabled();
        FHostGroupEnabled = group && group->isEnabled();
        ComboRekuMode->setEnabled(false);
        if (group) group->setEnabled(false);
    }
    // Each text starts a new status action, and the write that finishes reports into the newest
    // one.
    hostStatus_ = host_.StatusLine().Begin({QStringLiteral("Prosze Czekac. Zapisywanie Parametrow...."),
                                            QStringLiteral("Please Wait Saving Parameters....")});
    LabelJesliWiecej->setText(SummerTempCaption(EditSummerTemp->text(), IsEN()));
    // A text built while a write runs replaces any text still waiting, so only the newest is sent.
    // Three clicks during one write lead to one further write, carrying the third text.
    FHostPayload = BuildHostCommandText(Values());
    FHostLogin = host_.Account1Login();
    FHostPending = true;
    // With a write running, HostWriteFinished sends the waiting text.
    if (!FHostWrite) DispatchHostWrite();
}

void TRecuperatorTab::DispatchHostWrite()
{
    if (!host_.CanSend() || !FHostPending) return;
    // Cleared before the write starts, so only a text built after this point leads to another
    // write.
    FHostPending = false;
    FHostWrite = BeginHostWrite(
        host_.Database(), this, FHostLogin, FHostPayload,
        [this](THostSaveEnd end, const QString &error) { HostWriteFinished(end, error); }, host_.WriteClock());
}

void TRecuperatorTab::HostWriteFinished(THostSaveEnd end, const QString &error)
{
    // Dropped first, so any Send_MYSQL_Host_Command from here on sees no running write and
    // dispatches at once.
    FHostWrite.reset();
    // When sending is no longer allowed, the controls stay disabled and no outcome is shown.
    if (!host_.CanSend()) return;
    if (!error.isEmpty()) WriteStartupLog(QStringLiteral("host-write"), 1, error);
    // A waiting text is sent at once and the controls stay disabled; the outcome shown is that of
    // the last write in the chain.
    if (FHostPending) {
        DispatchHostWrite();
        return;
    }
    RestoreEnabled();
    hostStatus_.Show(HostWriteEndText(end));
}

void TRecuperatorTab::RestoreEnabled()
{
    ComboRekuMode->setEnabled(FHostComboEnabled);
    // The group is asked of the host again, and a null group is skipped.
    if (QWidget *group = host_.NrgGroup()) group->setEnabled(FHostGroupEnabled);
}

void TRecuperatorTab::ResetFilters()
{
    // A second click while a reset runs is ignored.
    if (!host_.CanSend() || FFilterReset) return;
    // The status action is copied into the callback, so the reset reports to its own action even
    // after later host texts begin new ones.
    const TStatusAction status = host_.StatusLine().Begin(TBiText::Same(QStringLiteral("Resetowanie Filtrow .......")));
    FFilterReset = BeginFilterReset(
        host_.Database(), this, host_.Account1Login(),
        [this, status](THostSaveEnd end, const QString &error) {
            FFilterReset.reset();
            if (!error.isEmpty()) WriteStartupLog(QStringLiteral("host-write"), 1, error);
            status.Show(FilterResetEndText(end, error));
        },
        host_.WriteClock());
}

void TRecuperatorTab::CancelHostWrite()
{
    // Each request is cancelled only when one is held, then dropped either way; the controls'
    // enabled state is left as it is.
    for (TRequestRef *request : {&FHostWrite, &FFilterReset}) {
        if (*request) (*request)->Cancel();
        request->reset();
    }
    FHostPending = false;
}

}  // namespace vantorel
