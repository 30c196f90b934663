#pragma once
// The hook that would hand the notification settings to the mobile app through the server. No
// push service is running, so the hooks change nothing and the status tells the user so.
#include <QString>
#include <QStringList>

namespace vantorel {

// After a server, direct or cancelled login: the accounts' logins and passwords.
void PushSyncSetAccounts(const QStringList &logins, const QStringList &passwords);
// A notification document was saved.
void PushSyncMarkPending();
// The sync status line of an installation.
QString PushSyncStatusText(const QString &installationId);

}  // namespace vantorel
