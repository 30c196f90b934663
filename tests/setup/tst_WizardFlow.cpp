// ctest-labels: unit
// The wizard's flow: Next and Back from every step, where an operation's outcome leads, the
// older-firmware rule, the busy refusals and what each step shows.
#include "setup/WizardFlow.h"

#include <QtTest>

using namespace vantorel;
using S = TWizardStep;
using A = TWizardAction;

// Registering these enums as metatypes lets them serve as column types in the data tables and as
// values for QFETCH and QTEST.
Q_DECLARE_METATYPE(TWizardStep)
Q_DECLARE_METATYPE(TWizardAction)
Q_DECLARE_METATYPE(TOperationRefusal)

class tst_WizardFlow : public QObject {
    Q_OBJECT

private slots:
    // Each row sets only the step and the chosen method; next() builds a state in which every
    // other flag is false.
    void next_data()
    {
        QTest::addColumn<S>("step");
        QTest::addColumn<int>("method");  // -1 none chosen, 1 USB, 0 access point
        QTest::addColumn<A>("action");
        QTest::addColumn<S>("to");
        QTest::newRow("welcome") << S::wsWelcome << -1 << A::GoTo << S::wsMethod;
        // With no method chosen, Next on the method step does nothing. The "to" column goes
        // unchecked because next() compares the step only for GoTo.
        QTest::newRow("method, none chosen") << S::wsMethod << -1 << A::Nothing << S::wsWelcome;
        QTest::newRow("method, USB") << S::wsMethod << 1 << A::GoTo << S::wsConnect;
        QTest::newRow("method, access point") << S::wsMethod << 0 << A::GoTo << S::wsConnect;
        // Steps that run an operation return that operation as the action. Their "to" value is
        // never compared.
        QTest::newRow("connect") << S::wsConnect << 1 << A::DetectDevice << S::wsWelcome;
        QTest::newRow("registration") << S::wsRegistration << 1 << A::RegisterDevice << S::wsWelcome;
        QTest::newRow("wifi") << S::wsWifi << 0 << A::ConfigureWifi << S::wsWelcome;
        QTest::newRow("internet") << S::wsInternet << 0 << A::CheckRegistration << S::wsWelcome;
        QTest::newRow("done") << S::wsDone << 1 << A::Close << S::wsWelcome;
    }
    void next()
    {
        QFETCH(S, step);
        QFETCH(int, method);
        QFETCH(A, action);
        QFETCH(S, to);
        // The method column maps to the optional choice as follows: -1 gives nullopt, 1 gives true
        // (USB) and 0 gives false (access point).
        const std::optional<bool> chosen = method < 0 ? std::nullopt : std::optional<bool>(method == 1);
        // The state is {step, usb, registered, wifi}, with all three flags false here.
        const TWizardMove move = NextMove({step, false, false, false}, chosen);
        QCOMPARE(move.action, action);
        if (action == A::GoTo) QCOMPARE(move.step, to);
        // Only on the method step with a choice made must the move carry that choice in useUsb.
        if (step == S::wsMethod && chosen) QCOMPARE(move.useUsb, *chosen);
    }

    // Back depends on the connection and on which of registration and Wi-Fi setup have finished,
    // so every flag is a column here.
    void back_data()
    {
        QTest::addColumn<S>("step");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<A>("action");
        QTest::addColumn<S>("to");
        // Both the welcome and done steps close the wizard, whatever the flags hold.
        QTest::newRow("welcome closes") << S::wsWelcome << true << false << false << A::Close << S::wsWelcome;
        QTest::newRow("done closes") << S::wsDone << false << true << true << A::Close << S::wsWelcome;
        QTest::newRow("method") << S::wsMethod << true << false << false << A::GoTo << S::wsWelcome;
        QTest::newRow("connect") << S::wsConnect << false << false << false << A::GoTo << S::wsMethod;
        // Over USB, Back from registration returns to the connect step. This holds even when Wi-Fi
        // was already configured, as the next row shows.
        QTest::newRow("registration, USB") << S::wsRegistration << true << false << false << A::GoTo << S::wsConnect;
        QTest::newRow("registration, USB, wifi done") << S::wsRegistration << true << false << true << A::GoTo << S::wsConnect;
        // Over the access point, registration is reached from the internet step, so Back returns
        // there.
        QTest::newRow("registration, access point") << S::wsRegistration << false << false << true << A::GoTo << S::wsInternet;
        QTest::newRow("wifi, USB") << S::wsWifi << true << true << false << A::GoTo << S::wsConnect;
        QTest::newRow("wifi, access point") << S::wsWifi << false << false << false << A::GoTo << S::wsConnect;
        QTest::newRow("internet, wifi done") << S::wsInternet << false << false << true << A::GoTo << S::wsWifi;
        // If Wi-Fi was not configured, Back from the internet step skips the Wi-Fi step and lands
        // on connect.
        QTest::newRow("internet, wifi not done (failed USB check)") << S::wsInternet << true << false << false << A::GoTo << S::wsConnect;
        QTest::newRow("internet, registered, wifi done") << S::wsInternet << false << true << true << A::GoTo << S::wsWifi;
    }
    void back()
    {
        QFETCH(S, step);
        QFETCH(bool, usb);
        QFETCH(bool, registered);
        QFETCH(bool, wifi);
        QFETCH(A, action);
        QFETCH(S, to);
        const TWizardMove move = BackMove({step, usb, registered, wifi});
        QCOMPARE(move.action, action);
        if (action == A::GoTo) QCOMPARE(move.step, to);
    }

    // For each combination of connection, registration and Wi-Fi, this table gives the step
    // reached after each of the three operations.
    void outcomes_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<S>("afterAccountCheck");
        QTest::addColumn<S>("afterRegistration");
        QTest::addColumn<S>("afterWifi");
        QTest::newRow("USB, new device") << true << false << false << S::wsRegistration << S::wsWifi << S::wsInternet;
        QTest::newRow("USB, registered") << true << true << false << S::wsWifi << S::wsWifi << S::wsDone;
        QTest::newRow("USB, registered, wifi done") << true << true << true << S::wsDone << S::wsDone << S::wsDone;
        // StepAfterRegistration takes only the Wi-Fi flag: false leads to wsWifi (first row) and
        // true leads to wsDone (this row).
        QTest::newRow("USB, wifi done first") << true << false << true << S::wsRegistration << S::wsDone << S::wsInternet;
        QTest::newRow("AP, new device, wifi done") << false << false << true << S::wsRegistration << S::wsDone << S::wsInternet;
        // Over the access point the account is checked only after the credentials, from the internet.
        QTest::newRow("AP, registered, wifi done") << false << true << true << S::wsDone << S::wsDone << S::wsInternet;
        // This row differs from "USB, registered" only in the connection. Over the access point,
        // finishing Wi-Fi leads to the internet step rather than done, even for a registered
        // device.
        QTest::newRow("AP, registered") << false << true << false << S::wsWifi << S::wsWifi << S::wsInternet;
    }
    void outcomes()
    {
        QFETCH(bool, usb);
        QFETCH(bool, registered);
        QFETCH(bool, wifi);
        // QTEST compares each call against the named column of the current row.
        QTEST(NextStepAfterAccountCheck(usb, registered, wifi), "afterAccountCheck");
        QTEST(StepAfterRegistration(wifi), "afterRegistration");
        QTEST(StepAfterWifiConfigured(usb, registered), "afterWifi");
    }

    void detection()
    {
        QCOMPARE(MoveAfterDetection(true).action, A::CheckRegistration);
        // An undetected device sends the wizard to the Wi-Fi step. TWizardMove is built in the
        // order {action, step} and compared as a whole.
        QCOMPARE(MoveAfterDetection(false), (TWizardMove{A::GoTo, S::wsWifi}));
    }

    // Each pair of rows brackets a model's threshold: one version below it is older, and the
    // threshold itself is not. The rows for models 8 and 10 expect "not older" even at versions 1
    // and 0.
    void olderFirmware_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("older");
        QTest::newRow("4/81") << 4 << 81 << true;
        QTest::newRow("4/82") << 4 << 82 << false;
        QTest::newRow("5/32") << 5 << 32 << true;
        QTest::newRow("5/33") << 5 << 33 << false;
        QTest::newRow("6/26") << 6 << 26 << true;
        QTest::newRow("6/27") << 6 << 27 << false;
        QTest::newRow("7/26") << 7 << 26 << true;
        QTest::newRow("7/27") << 7 << 27 << false;
        QTest::newRow("8/1") << 8 << 1 << false;
        QTest::newRow("10/0") << 10 << 0 << false;
    }
    void olderFirmware()
    {
        QFETCH(int, model);
        QFETCH(int, firmware);
        QTEST(IsOlderFirmware(model, firmware), "older");
    }

    void busy_data()
    {
        QTest::addColumn<bool>("wizardBusy");
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<int>("flag");  // -1 none, else the flag set
        QTest::addColumn<TOperationRefusal>("refusal");
        QTest::newRow("free") << false << true << -1 << TOperationRefusal::None;
        // While the wizard's own operation runs, the refusal is Silent. The next row expects
        // Silent even in direct mode with a device flag set.
        QTest::newRow("own operation runs") << true << true << -1 << TOperationRefusal::Silent;
        QTest::newRow("own operation, other flags") << true << false << 0 << TOperationRefusal::Silent;
        // When the device is free and in direct mode, the operation needs server mode.
        QTest::newRow("direct mode") << false << false << -1 << TOperationRefusal::NeedsServerMode;
        // Flag indexes 0 to 3 pick the fields in the order of each[] below. Any one of them set
        // means another operation is running.
        QTest::newRow("connecting") << false << true << 0 << TOperationRefusal::OtherOperation;
        QTest::newRow("wifi type") << false << true << 1 << TOperationRefusal::OtherOperation;
        QTest::newRow("port timer tick") << false << true << 2 << TOperationRefusal::OtherOperation;
        QTest::newRow("chart transfer") << false << true << 3 << TOperationRefusal::OtherOperation;
    }
    void busy()
    {
        QFETCH(bool, wizardBusy);
        QFETCH(bool, serverMode);
        QFETCH(int, flag);
        TDeviceBusyFlags flags;
        bool *const each[] = {&flags.connectingInProgress, &flags.wifiTypeInProgress, &flags.comTimerInProgress,
                              &flags.transferingChartData};
        // At most one flag is set per row; -1 leaves the flags as constructed.
        if (flag >= 0) *each[flag] = true;
        const TOperationRefusal refusal = WizardOperationRefusal(wizardBusy, serverMode, flags);
        QTEST(refusal, "refusal");
        // Only None and Silent come with an empty message; each other refusal must give text to
        // show.
        QCOMPARE(RefusalText(refusal).IsEmpty(),
                 refusal == TOperationRefusal::None || refusal == TOperationRefusal::Silent);
    }

    void view_data()
    {
        QTest::addColumn<S>("step");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("visible");  // l(ang) r(adios) g(roup) a(ccount fields)
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<QString>("nextEn");
        QTest::addColumn<QString>("textStartEn");
        // In the visible column, "l" means only the language combo is visible. An empty string
        // means none of the four parts is visible.
        QTest::newRow("welcome") << S::wsWelcome << true << "l" << true << "Next >>>" << "Vantorel setup and registration wizard.\r\n";
        QTest::newRow("method") << S::wsMethod << true << "r" << true << "Next >>>" << "Choose how to connect";
        QTest::newRow("connect USB") << S::wsConnect << true << "" << true << "Detect device" << "Connect Vantorel to your computer";
        QTest::newRow("connect AP") << S::wsConnect << false << "" << true << "Detect device" << "Power on Vantorel while holding Config_Mode.\r\n";
        // From the registration step on, the text opens with the identity line built from {12345,
        // 7, 27, 0}.
        QTest::newRow("registration") << S::wsRegistration << true << "ga" << true << "Register" << "EID: 12345 / Vantorel 7.27\r\nThis device needs registration.";
        QTest::newRow("wifi") << S::wsWifi << false << "g" << true << "Send settings" << "EID: 12345 / Vantorel 7.27\r\nEnter your home Wi-Fi";
        QTest::newRow("internet") << S::wsInternet << false << "" << true << "Check account" << "EID: 12345 / Vantorel 7.27\r\nThe device acknowledged";
        // The done step is the one view in this table whose Back button is disabled.
        QTest::newRow("done") << S::wsDone << true << "" << false << "Finish" << "EID: 12345 / Vantorel 7.27\r\nThe account is registered";
    }
    void view()
    {
        QFETCH(S, step);
        QFETCH(bool, usb);
        QFETCH(QString, visible);
        QFETCH(QString, nextEn);
        QFETCH(QString, textStartEn);
        // Every row uses the same identity and password string. Only the step and the connection
        // vary.
        const TWizardView v = WizardView(step, usb, true, {12345, 7, 27, 0}, QStringLiteral("pw-from-settings"));
        QCOMPARE(v.comboLangVisible, visible.contains(u'l'));
        QCOMPARE(v.radiosVisible, visible.contains(u'r'));
        QCOMPARE(v.groupVisible, visible.contains(u'g'));
        QCOMPARE(v.accountFieldsVisible, visible.contains(u'a'));
        QTEST(v.backEnabled, "backEnabled");
        QCOMPARE(v.next.en, nextEn);
        // The actual English text is printed if the prefix does not match.
        QVERIFY2(v.text.en.startsWith(textStartEn), qPrintable(v.text.en));
        QVERIFY(!v.text.pl.isEmpty());
        // The Polish text must split into as many lines as the English, counted by CRLF pairs.
        QCOMPARE(v.text.pl.count(QStringLiteral("\r\n")), v.text.en.count(QStringLiteral("\r\n")));
    }

    void viewDetails()
    {
        const TWizardIdentity id{12345, 7, 27, 0};
        QCOMPARE(WizardView(S::wsWelcome, true, false, id, {}).back.en, QStringLiteral("Cancel"));
        QCOMPARE(WizardView(S::wsConnect, true, false, id, {}).back.pl, QStringLiteral("<<< Wstecz"));
        // With false as the third argument, Next is disabled on the method step.
        QVERIFY(!WizardView(S::wsMethod, true, false, id, {}).nextEnabled);
        // The access point's password in the instructions is the setting handed in.
        const TWizardView ap = WizardView(S::wsConnect, false, true, id, QStringLiteral("pw-from-settings"));
        QVERIFY(ap.text.en.contains(QStringLiteral("connect to Vantorel_Config, password: pw-from-settings.")));
        QVERIFY(ap.text.pl.contains(QStringLiteral("haslo: pw-from-settings.")));
        const TWizardView reg = WizardView(S::wsRegistration, true, true, id, {});
        QCOMPARE(reg.labels[0].en, QStringLiteral("Username"));
        // Index 5 of the label list is the sixth label of the registration view.
        QCOMPARE(reg.labels[5].pl, QStringLiteral("Model BMS"));
        QCOMPARE(reg.group.en, QStringLiteral("Account registration"));
        const TWizardView wifi = WizardView(S::wsWifi, true, true, id, {});
        QCOMPARE(wifi.labels[1].en, QStringLiteral("Wi-Fi password"));
        // A large negative EID prints with its sign, and firmware 5/33 prints as "5.33".
        QCOMPARE(IdentityLine({-2147483647, 5, 33, 0}), QStringLiteral("EID: -2147483647 / Vantorel 5.33\r\n"));
    }
};

QTEST_MAIN(tst_WizardFlow)
#include "tst_WizardFlow.moc"
