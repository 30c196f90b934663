/*
 * Builds a window of collapsible cards, one for each entry of NotificationSections(), and fills
 * each card with the NotificationControls() entries of that section. Every control is stored in
 * controls_ under its name, so Show writes a name-to-value map into the widgets and Values reads
 * one back. Execute runs the constructor, then Load (defaults first, then the installation's local
 * file), then RefreshSubtitles, and then shows the window. Edits go through SettingChanged, which
 * marks the form dirty unless a load is running. The one-second timer writes the push sync status
 * only while nothing is unsaved. SaveClick validates the values, writes the file, clears the dirty
 * flag and marks push sync pending.
 */
#include "charts/ui/NotificationSettingsForm.h"

#include "charts/CodecError.h"
#include "charts/VantorePushSync.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Section titles and design subtitles.
const QMap<QString, std::pair<QString, QString>> &SectionTexts()
{
    // Built once, on the first call. Because the map is const, a section missing from it yields an
    // empty title and subtitle rather than a new entry. Quiet has no design subtitle because
    // RefreshSubtitles builds its text from the quiet-hours controls.
    static const QMap<QString, std::pair<QString, QString>> texts{
        {QStringLiteral("Connectivity"), {QStringLiteral("Łączność"), QStringLiteral("Utrata i powrót połączenia")}},
        {QStringLiteral("Temperature"), {QStringLiteral("Temperatury"), QStringLiteral("Czujniki, bateria, falownik, CWU")}},
        {QStringLiteral("Battery"), {QStringLiteral("Bateria"), QStringLiteral("Poziom naładowania")}},
        {QStringLiteral("Grid"), {QStringLiteral("Sieć"), QStringLiteral("Zanik, powrót i napięcia faz")}},
        {QStringLiteral("Outputs"), {QStringLiteral("Wyjścia"), QStringLiteral("Załączenia i wyłączenia wyjść")}},
        {QStringLiteral("Prices"), {QStringLiteral("Ceny"), QStringLiteral("Progi cen, zakup i sprzedaż")}},
        {QStringLiteral("Updates"), {QStringLiteral("Aktualizacje"), QStringLiteral("Nowe oprogramowanie")}},
        {QStringLiteral("Quiet"), {QStringLiteral("Cisza nocna"), QString()}},
    };
    return texts;
}

}  // namespace

// The id is trimmed, so a blank id counts as empty and shows the no-installation scope; the same
// trimmed value names the local file and the sync status.
TNotificationSettingsForm::TNotificationSettingsForm(const QString &installationId, const QString &documentsDir)
    : QWidget(nullptr, Qt::Window), FAccount(installationId.trimmed()), documentsDir_(documentsDir)
{
    SetupWindow(this, QStringLiteral("NotificationSettingsForm"), QStringLiteral("Powiadomienia"));
    // Close and Escape both free the form, so a pointer returned by Execute must not be used after
    // the window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    ScopeLabel = NewLabel(QStringLiteral("ScopeLabel"),
                          FAccount.isEmpty() ? QStringLiteral("Nie wybrano instalacji") : QStringLiteral("Instalacja: ") + FAccount,
                          this);
    layout->addWidget(ScopeLabel);
    QScrollArea *scroll = NewScrollArea(this, QStringLiteral("NotificationScroll"));
    auto *content = new QWidget(scroll);
    auto *cards = new QVBoxLayout(content);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    for (const QString &section : NotificationSections()) {
        auto *card = new QFrame(content);
        card->setObjectName(section + QStringLiteral("Card"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *cardLayout = new QVBoxLayout(card);
        // Cards start collapsed: the header carries the closed marker and the body is hidden a few
        // lines below; the click handler swaps both together.
        auto *header = new QPushButton(QStringLiteral("›  ") + SectionTexts()[section].first, card);
        header->setObjectName(section + QStringLiteral("Header"));
        header->setFlat(true);
        header->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold;"));
        QLabel *subtitle = NewLabel(section + QStringLiteral("Subtitle"), SectionTexts()[section].second, card);
        subtitles_[section] = subtitle;
        // The design text is kept apart from the label so RefreshSubtitles can rebuild the
        // subtitle from it after the label has been overwritten.
        subtitleDesign_[section] = SectionTexts()[section].second;
        auto *body = new QWidget(card);
        body->setObjectName(section + QStringLiteral("Body"));
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(8, 0, 0, 0);
        body->hide();
        // The connection's context is the body, so the toggle stops when the body is destroyed;
        // the header's text is recomputed from the visibility it has just set.
        connect(header, &QPushButton::clicked, body, [header, body, section] {
            body->setVisible(!body->isVisible());
            header->setText((body->isVisible() ? QStringLiteral("−  ") : QStringLiteral("›  ")) + SectionTexts()[section].first);
        });
        cardLayout->addWidget(header);
        cardLayout->addWidget(subtitle);
        cardLayout->addWidget(body);
        cards->addWidget(card);
        // The full control list is scanned once per section, and only controls of this section are
        // added. A control whose section is not listed in NotificationSections never gets a
        // widget.
        for (const TNotificationControl &c : NotificationControls()) {
            if (c.Section != section) continue;
            QWidget *control = nullptr;
            // Switches become check boxes and Combos become combo boxes filled from c.Items. Every
            // other kind becomes a line edit that shows the name as its placeholder.
            switch (c.Kind) {
            case TNotificationKind::Switch: {
                auto *box = new QCheckBox(c.Name, body);
                connect(box, &QCheckBox::toggled, this, &TNotificationSettingsForm::SettingChanged);
                control = box;
                break;
            }
            case TNotificationKind::Combo: {
                auto *combo = new QComboBox(body);
                combo->addItems(c.Items);
                connect(combo, &QComboBox::currentIndexChanged, this, &TNotificationSettingsForm::SettingChanged);
                control = combo;
                break;
            }
            default: {
                auto *edit = new QLineEdit(body);
                edit->setPlaceholderText(c.Name);
                connect(edit, &QLineEdit::textChanged, this, &TNotificationSettingsForm::SettingChanged);
                control = edit;
                break;
            }
            }
            control->setObjectName(c.Name);
            // The name is both the object name and the key Show and Values use; a repeated name
            // leaves only the later widget reachable through controls_.
            controls_[c.Name] = control;
            bodyLayout->addWidget(control);
        }
    }
    // The stretch keeps the cards packed at the top of the scroll area when they are collapsed.
    cards->addStretch(1);

    StatusLabel = NewLabel(QStringLiteral("StatusLabel"), QString(), this);
    StatusLabel->setWordWrap(true);
    layout->addWidget(StatusLabel);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Zamknij"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *save = new QPushButton(QStringLiteral("Zapisz ustawienia"), this);
    save->setObjectName(QStringLiteral("SaveButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &TNotificationSettingsForm::CancelClick);
    connect(save, &QPushButton::clicked, this, &TNotificationSettingsForm::SaveClick);
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &TNotificationSettingsForm::CancelClick);

    // The timer is a child of the form, so it stops with it; it polls the sync status every 1000
    // ms from construction on.
    SyncStatusTimer = new QTimer(this);
    SyncStatusTimer->setObjectName(QStringLiteral("SyncStatusTimer"));
    SyncStatusTimer->setInterval(1000);
    connect(SyncStatusTimer, &QTimer::timeout, this, &TNotificationSettingsForm::SyncStatusTimerTimer);
    SyncStatusTimer->start();
}

TNotificationSettingsForm *TNotificationSettingsForm::Execute(QWidget *host, const QString &installationId,
                                                              const QString &documentsDir)
{
    auto *form = new TNotificationSettingsForm(installationId, documentsDir);
    // Without a host the window keeps its default size. Load must run before RefreshSubtitles so
    // the subtitles count the loaded values, not the defaults.
    if (host) form->resize(host->size());
    form->Load();
    form->RefreshSubtitles();
    form->show();
    return form;
}

// Keys with no matching control are skipped. The widget's actual type picks the conversion: bool
// for check boxes, a combo index via toInt, text for edits. Setting a widget emits its change
// signal, which is why Load raises FLoading around these calls.
void TNotificationSettingsForm::Show(const TNotificationValues &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        QWidget *control = controls_.value(it.key());
        if (auto *box = qobject_cast<QCheckBox *>(control)) box->setChecked(it.value().toBool());
        else if (auto *combo = qobject_cast<QComboBox *>(control)) combo->setCurrentIndex(it.value().toInt());
        else if (auto *edit = qobject_cast<QLineEdit *>(control)) edit->setText(it.value().toString());
    }
}

// Yields one entry per control: a bool, a combo's current index (-1 when nothing is selected) or
// an edit's text.
TNotificationValues TNotificationSettingsForm::Values() const
{
    TNotificationValues values;
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        if (auto *box = qobject_cast<QCheckBox *>(it.value())) values[it.key()] = box->isChecked();
        else if (auto *combo = qobject_cast<QComboBox *>(it.value())) values[it.key()] = combo->currentIndex();
        else if (auto *edit = qobject_cast<QLineEdit *>(it.value())) values[it.key()] = edit->text();
    }
    return values;
}

void TNotificationSettingsForm::Load()
{
    FLoading = true;
    // Defaults are shown first, so a missing file, or one whose parsing fails, leaves the default
    // values in the controls.
    TNotificationValues values = DefaultNotificationValues();
    Show(values);
    try {
        QFile file(NotificationFilePath(documentsDir_, FAccount));
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) throw CodecError(file.errorString());
            ParseNotificationDocument(file.readAll(), values);
            Show(values);
        }
    } catch (const CodecError &) {
        // Marking the form dirty stops the sync timer from overwriting this message until the user
        // saves.
        FDirty = true;
        StatusLabel->setText(QStringLiteral("Nie udało się odczytać lokalnych ustawień. Sprawdź wartości i zapisz ponownie."));
    }
    FLoading = false;
}

void TNotificationSettingsForm::RefreshSubtitles()
{
    const TNotificationValues values = Values();
    for (const QString &section : NotificationSections()) {
        // The Quiet subtitle comes from the quiet-hours switch and its two times. Every other
        // section gets its design text plus the number of its switches that are on.
        if (section == QStringLiteral("Quiet")) {
            subtitles_[section]->setText(QuietSectionSubtitle(values.value(QStringLiteral("QuietCheck")).toBool(),
                                                              values.value(QStringLiteral("QuietFrom")).toString(),
                                                              values.value(QStringLiteral("QuietTo")).toString()));
            continue;
        }
        int on = 0;
        for (const TNotificationControl &c : NotificationControls()) {
            // The boolean condition adds 0 or 1: a section with three switches, two of them
            // checked, ends with on == 2.
            on += c.Section == section && c.Kind == TNotificationKind::Switch && values.value(c.Name).toBool();
        }
        subtitles_[section]->setText(NotificationSectionSubtitle(subtitleDesign_[section], on));
    }
}

void TNotificationSettingsForm::SettingChanged()
{
    // Signals fired by Show during Load must not mark the form dirty or change the status text.
    if (FLoading) return;
    FDirty = true;
    StatusLabel->setText(QStringLiteral("Niezapisane zmiany"));
    RefreshSubtitles();
}

void TNotificationSettingsForm::SyncStatusTimerTimer()
{
    // While unsaved changes or a load error are on the status line, they stay there instead of the
    // sync status.
    if (!FDirty) StatusLabel->setText(PushSyncStatusText(FAccount));
}

void TNotificationSettingsForm::SaveClick()
{
    // Validation, document building and writing all sit in one try. A CodecError from any of them
    // shows a warning and returns with FDirty unchanged, so the status keeps saying the changes
    // are unsaved.
    try {
        const TNotificationValues values = Values();
        ValidateNotificationValues(values);
        SaveNotificationFile(NotificationFilePath(documentsDir_, FAccount), BuildNotificationDocument(values));
    } catch (const CodecError &e) {
        OpenMessageBox(this, QMessageBox::Warning, windowTitle(), e.message());
        return;
    }
    FDirty = false;
    PushSyncMarkPending();
    // Shows the new sync status at once rather than waiting for the next tick of the timer.
    StatusLabel->setText(PushSyncStatusText(FAccount));
}

void TNotificationSettingsForm::CancelClick()
{
    // Unsaved changes are dropped without a prompt; the form deletes itself on close.
    close();
}

}  // namespace vantorel
