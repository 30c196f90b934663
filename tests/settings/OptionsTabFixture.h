#pragma once
// The options tab alone, for the tests of what it shows and saves: a page with a documents folder
// of its own, the reads applied as the main window applies them, the user's picks as clicks make
// them, and what the inverter save would send. The test sets the accounts before it opens the page.
#include "common/JsonMembers.h"
#include "monitoring/Accounts.h"
#include "settings/DirectSettingsJson.h"
#include "settings/SettingsWriter.h"
#include "settings/ui/OptionsSave.h"
#include "settings/ui/OptionsTab.h"
#include "support/FakeOptionsHost.h"
#include "support/RequiredControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantorel::test {

class TOptionsTabFixture {
protected:
    TFakeOptionsHost host_;
    std::unique_ptr<QTemporaryDir> docs_;
    std::unique_ptr<TOptionsTab> tab_;

    void OpenTab()
    {
        docs_ = std::make_unique<QTemporaryDir>();
        tab_ = std::make_unique<TOptionsTab>(&host_);
        tab_->SetDocumentsDir(docs_->path());
    }

    void CloseTab()
    {
        if (tab_) tab_->WaitForSnapshotWrites();
        tab_.reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    template <typename T>
    T *C(const QString &name) const
    {
        return RequiredControl<T>(tab_.get(), name.toLatin1().constData());
    }

    // The user's choice in a list of the tab, as a click makes it.
    void Pick(const QString &list, int index)
    {
        auto *box = C<QComboBox>(list);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // What a value control shows: a list's selected text (empty without a selection), an edit's text.
    QString Shown(const QString &name) const
    {
        if (auto *box = tab_->findChild<QComboBox *>(name)) return box->currentIndex() < 0 ? QString() : box->currentText();
        return C<QLineEdit>(name)->text();
    }

    // A server text, or a direct-mode "ipar" reply (a JSON object), of the current account, applied
    // as the main window applies it; several, one a line, are applied in turn.
    void Apply(const QString &source)
    {
        const int account = TAccounts::Instance().snapshot().current;
        for (const QString &one : source.split(QLatin1Char('\n'))) {
            if (!one.startsWith(QLatin1Char('{'))) {
                tab_->ApplyInverterParameters(account, one);
                continue;
            }
            QVERIFY(tab_->BeginInverterApply(account));
            const std::optional<QJsonObject> reply = ParseJsonObject(one);
            QVERIFY(reply);
            const TDirectInverterRead read = DecodeDirectInverterParameters(*reply, tab_->CollectInverterSettings(),
                                                                            {&JsdDataValid, &FelicityDataValid});
            QCOMPARE(read.read.outcome, TInverterReadOutcome::Full);
            tab_->ApplyInverterRead(read.read, read.brandData);
        }
    }

    // A server BMS text, or a direct-mode "bpar" reply, of the current account, applied as the
    // main window applies it; several, one a line, in turn.
    void ApplyBms(const QString &source)
    {
        const QString login = TAccounts::Instance().snapshot().CurrentLogin();
        for (const QString &one : source.split(QLatin1Char('\n'))) {
            if (!one.startsWith(QLatin1Char('{'))) {
                tab_->ApplyBmsParameters(one, login);
                continue;
            }
            const std::optional<QJsonObject> reply = ParseJsonObject(one);
            QVERIFY(reply);
            const std::optional<TBmsReadResult> read = DecodeDirectBmsParameters(*reply, tab_->CollectBmsSettings());
            QVERIFY(read);
            tab_->ApplyBmsRead(*read, login);
        }
    }

    // What the inverter save of demo0001 sends, or its refusal: the save's checks, then the text.
    TPreparedText SaveInverter()
    {
        const TSaveStart start = StartInverterSave(*tab_, QStringLiteral("demo0001"));
        if (start.refusal) return TPreparedText::Refuse(*start.refusal);
        return PrepareInverterWrite(start.job.inverter);
    }
};

}  // namespace vantorel::test
