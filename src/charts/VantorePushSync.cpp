/*
 * Stubs: account and pending calls do nothing, and the status line always reports local-only
 * saving.
 */
#include "charts/VantorePushSync.h"

namespace vantorel {

void PushSyncSetAccounts(const QStringList &, const QStringList &) {}

void PushSyncMarkPending() {}

QString PushSyncStatusText(const QString &)
{
    return QStringLiteral("Zapis lokalny · synchronizacja push wymaga obsługiwanej aplikacji mobilnej");
}

}  // namespace vantorel
