#pragma once
// The notification settings document of one installation: its controls and their defaults, the
// JSON text, the checks before a save, and the local file it is kept in (written atomically and
// read back). Kept for the mobile push service; nothing in the program opens the window yet.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vantorel {

enum class TNotificationKind { Switch, Number, Text, Combo };

struct TNotificationControl {
    QString Name;
    TNotificationKind Kind;
    QVariant Initial;      // bool, QString (number and text edits) or int (combo index)
    QStringList Items;     // combo items
    QString Section;       // Connectivity, Temperature, Battery, Grid, Outputs, Prices, Updates, Quiet
};
// The 87 controls in the document's order.
const std::vector<TNotificationControl> &NotificationControls();
const QStringList &NotificationSections();

// Values by control name: bool for a switch, QString for an edit, int for a combo.
using TNotificationValues = QMap<QString, QVariant>;
TNotificationValues DefaultNotificationValues();

// The document text (UTF-8; characters below 32 and above 127 as \u escapes).
QByteArray BuildNotificationDocument(const TNotificationValues &values);
// Sets each known member of the document's settings of the right type; raises CodecError
// "Niepoprawny plik ustawień." or "Brak ustawień w pliku.".
void ParseNotificationDocument(const QByteArray &document, TNotificationValues &values);
// Raises CodecError with the first failed rule's message.
void ValidateNotificationValues(const TNotificationValues &values);

// "<documents>/Vantorel_NotificationDrafts/<sha-256 of the trimmed id>.json"; raises CodecError
// "Wybierz instalację przed zapisaniem ustawień." for an empty id.
QString NotificationFilePath(const QString &documentsDir, const QString &installationId);
// Writes "<path>.tmp", moves it over the file, reads the file back and compares; raises
// CodecError with the failure.
void SaveNotificationFile(const QString &path, const QByteArray &document);

// A section's subtitle: the design text, then " · wybrane: n" or " · wyłączone".
QString NotificationSectionSubtitle(const QString &designText, int switchedOn);
// The quiet section's subtitle.
QString QuietSectionSubtitle(bool quietOn, const QString &from, const QString &to);

}  // namespace vantorel
