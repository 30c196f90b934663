#pragma once
// The notification settings window: one card per section, each control named as its document
// member, kept in a local file per installation. Nothing in the program opens it yet (its
// button on the main window stays hidden).
#include "charts/NotificationSettings.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QTimer;

namespace vantorel {

class TNotificationSettingsForm : public QWidget {
    Q_OBJECT
public:
    // Shows the window at the host's size for the installation; it frees itself when closed.
    static TNotificationSettingsForm *Execute(QWidget *host, const QString &installationId, const QString &documentsDir);

    QLabel *ScopeLabel = nullptr;
    QLabel *StatusLabel = nullptr;

    void SaveClick();
    void CancelClick();
    void SettingChanged();
    void SyncStatusTimerTimer();
    bool Dirty() const { return FDirty; }
    TNotificationValues Values() const;

private:
    TNotificationSettingsForm(const QString &installationId, const QString &documentsDir);
    void Load();
    void Show(const TNotificationValues &values);
    void RefreshSubtitles();

    QString FAccount;
    QString documentsDir_;
    bool FLoading = false;
    bool FDirty = false;
    QMap<QString, QWidget *> controls_;
    QMap<QString, QLabel *> subtitles_;
    QMap<QString, QString> subtitleDesign_;
    QTimer *SyncStatusTimer = nullptr;
};

}  // namespace vantorel
