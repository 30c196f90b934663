// ctest-labels: unit gui
#include "charts/CodecError.h"
#include "charts/NotificationSettings.h"
#include "charts/VantorePushSync.h"
#include "charts/ui/NotificationSettingsForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace vantorel;

namespace {

// Returns the message of the CodecError that validation throws, or an empty string when the values
// pass, so an empty expected message means "valid"; other exception types are not caught.
QString Failure(const TNotificationValues &values)
{
    try {
        ValidateNotificationValues(values);
    } catch (const CodecError &e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class TestNotificationSettings : public QObject {
    Q_OBJECT
private slots:
    // 49 switches, 18 numbers, 18 texts and 2 combos make 87 controls, the same count as the saved
    // settings object in documentRoundTrip.
    void controls()
    {
        int switches = 0, numbers = 0, texts = 0, combos = 0;
        for (const TNotificationControl &c : NotificationControls()) {
            switches += c.Kind == TNotificationKind::Switch;
            numbers += c.Kind == TNotificationKind::Number;
            texts += c.Kind == TNotificationKind::Text;
            combos += c.Kind == TNotificationKind::Combo;
            QVERIFY2(NotificationSections().contains(c.Section), qPrintable(c.Name));
        }
        QCOMPARE(switches, 49);
        QCOMPARE(numbers, 18);
        QCOMPARE(texts, 18);
        QCOMPARE(combos, 2);
        // The default values must themselves pass validation.
        QCOMPARE(Failure(DefaultNotificationValues()), QString());
    }

    void validation_data()
    {
        QTest::addColumn<QStringList>("changes");  // name=value; "true"/"false" for switches
        QTest::addColumn<QString>("message");
        // A comma is accepted as the decimal separator, so this row expects no error.
        QTest::newRow("comma decimal") << QStringList{"T1Limit=60,5"} << "";
        // A letter in a number, a value of 1000001 and exponent notation all fail with the same
        // numeric-value message.
        QTest::newRow("not a number") << QStringList{"T2Limit=6o"} << "Niepoprawna wartość liczbowa: 6o";
        QTest::newRow("too large") << QStringList{"PriceHighLimit=1000001"} << "Niepoprawna wartość liczbowa: 1000001";
        QTest::newRow("exponent") << QStringList{"GridDelay=1e3"} << "Niepoprawna wartość liczbowa: 1e3";
        QTest::newRow("SOC range") << QStringList{"HighSOCLimit=101"} << "SOC: dozwolony zakres 0–100.";
        QTest::newRow("no CWU sensor") << QStringList{"CWUSensor=-1"} << "Wybierz czujnik temperatury CWU.";
        QTest::newRow("no price source") << QStringList{"PriceSource=-1"} << "Wybierz źródło ceny energii.";
        // The low-SOC order rule applies only when both checks are on; the next row turns one off
        // and passes with the same limit.
        QTest::newRow("SOC order, both on") << QStringList{"LowSOCCheck=true", "HighSOCCheck=true", "LowSOCLimit=95"}
                                            << "Próg niskiego SOC musi być mniejszy od poziomu docelowego.";
        QTest::newRow("SOC order, one off") << QStringList{"LowSOCCheck=true", "LowSOCLimit=95"} << "";
        QTest::newRow("temperature") << QStringList{"InverterTempLimit=-51"} << "Temperatura: dozwolony zakres -50–200.";
        QTest::newRow("hot water") << QStringList{"CWULimit=0"} << "Temperatura CWU: dozwolony zakres 1–100.";
        QTest::newRow("delay") << QStringList{"TempDelay=3601"} << "Czas przekroczenia: dozwolony zakres 1–3600.";
        QTest::newRow("grid delay") << QStringList{"GridDelay=0"} << "Czas potwierdzenia: dozwolony zakres 1–3600.";
        QTest::newRow("voltage low") << QStringList{"L2Low=0"} << "Dolny próg napięcia: dozwolony zakres 1–500.";
        QTest::newRow("voltage high") << QStringList{"L3High=501"} << "Górny próg napięcia: dozwolony zakres 1–500.";
        // The voltage order rule applies only with L1Check on; with it off, as in the next row,
        // 253 passes.
        QTest::newRow("voltage order on") << QStringList{"L1Check=true", "L1Low=253"}
                                          << "Dolny próg napięcia musi być mniejszy od górnego.";
        QTest::newRow("voltage order off") << QStringList{"L1Low=253"} << "";
        QTest::newRow("price order") << QStringList{"PriceLowCheck=true", "PriceHighCheck=true", "PriceLowLimit=500"}
                                     << "Dolny próg ceny musi być mniejszy od górnego.";
        // The HH:MM format is checked even when quiet hours are off, whereas the equal start/end
        // rule applies only with QuietCheck on.
        QTest::newRow("quiet format, off") << QStringList{"QuietFrom=7:00"} << "Godziny ciszy wpisz jako HH:MM, np. 22:00.";
        QTest::newRow("quiet hour") << QStringList{"QuietTo=24:00"} << "Godziny ciszy wpisz jako HH:MM, np. 22:00.";
        QTest::newRow("quiet equal, on") << QStringList{"QuietCheck=true", "QuietTo=22:00"}
                                         << "Początek i koniec ciszy muszą być różne.";
        QTest::newRow("quiet equal, off") << QStringList{"QuietTo=22:00"} << "";
    }
    void validation()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, message);
        TNotificationValues values = DefaultNotificationValues();
        for (const QString &change : changes) {
            // The name is the text before the first '=', the value everything after it, e.g.
            // "QuietFrom=7:00" gives "QuietFrom" and "7:00".
            const QString name = change.section('=', 0, 0), value = change.section('=', 1);
            const QVariant initial = values.value(name);
            // A name missing from the defaults fails the row instead of adding a new key.
            QVERIFY2(initial.isValid(), qPrintable(name));
            // The text is converted to the default's type: switches from "true", ints via toInt
            // (non-digits give 0), and everything else stays a string, so number fields get raw
            // text such as "60,5".
            if (initial.typeId() == QMetaType::Bool) values[name] = value == "true";
            else if (initial.typeId() == QMetaType::Int) values[name] = value.toInt();
            else values[name] = value;
        }
        QCOMPARE(Failure(values), message);
    }

    void documentRoundTrip()
    {
        TNotificationValues values = DefaultNotificationValues();
        // These values exercise a switch, quotes, a backslash, a newline, a non-ASCII letter, a
        // combo index and a comma decimal.
        values["QuietCheck"] = true;
        values["Output3Name"] = QStringLiteral("Pompa \"ciepła\" \\ ogród\n");
        values["PriceSource"] = 3;
        values["T1Limit"] = QStringLiteral("55,5");
        const QByteArray doc = BuildNotificationDocument(values);
        // Every byte must be printable ASCII (32 to 127), so the newline and non-ASCII letters
        // must come out escaped.
        for (const char c : doc) QVERIFY2(uchar(c) >= 32 && uchar(c) < 128, doc.constData());
        QVERIFY(doc.contains("\\u0142"));  // ł
        const QJsonObject o = QJsonDocument::fromJson(doc).object();
        QCOMPARE(o.value("schema").toInt(), 1);
        // toBool(true) defaults a missing key to true, so the check fails unless the key is
        // present and false.
        QCOMPARE(o.value("server_connected").toBool(true), false);
        QCOMPARE(o.value("offline_seconds").toInt(), 600);
        QCOMPARE(o.value("timezone").toString(), QStringLiteral("Europe/Warsaw"));
        QCOMPARE(o.value("settings").toObject().size(), 87);
        TNotificationValues read = DefaultNotificationValues();
        // Parsing into fresh defaults must reproduce exactly the values that were saved.
        ParseNotificationDocument(doc, read);
        QCOMPARE(read, values);
    }

    void documentMembers()
    {
        TNotificationValues values = DefaultNotificationValues();
        // Wrong types and combo indexes out of range leave their controls as they were.
        ParseNotificationDocument(R"({"settings":{"MasterCheck":"no","CWUSensor":3,"PriceSource":1,"T1Name":7,
                                     "T2Name":"Salon","UpdateCheck":false,"Unknown":true}})",
                                  values);
        // Expected results: "no" is not a bool, so MasterCheck keeps its default; CWUSensor 3 is
        // out of range, so it stays 0; PriceSource 1 is accepted; T1Name 7 is not a string, so it
        // stays empty; unknown keys are not added.
        QCOMPARE(values["MasterCheck"].toBool(), true);
        QCOMPARE(values["CWUSensor"].toInt(), 0);
        QCOMPARE(values["PriceSource"].toInt(), 1);
        QCOMPARE(values["T1Name"].toString(), QString());
        QCOMPARE(values["T2Name"].toString(), QStringLiteral("Salon"));
        QCOMPARE(values["UpdateCheck"].toBool(), false);
        QVERIFY(!values.contains("Unknown"));
    }

    void corruptDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{\"settings\":") << "Niepoprawny plik ustawień.";
        QTest::newRow("array") << QByteArray("[1,2]") << "Niepoprawny plik ustawień.";
        QTest::newRow("no settings") << QByteArray("{\"schema\":1}") << "Brak ustawień w pliku.";
        QTest::newRow("settings not an object") << QByteArray("{\"settings\":[]}") << "Brak ustawień w pliku.";
    }
    void corruptDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        TNotificationValues values = DefaultNotificationValues();
        QString got;
        try {
            ParseNotificationDocument(document, values);
        } catch (const CodecError &e) {
            got = e.message();
        }
        QCOMPARE(got, message);
        // A failed parse leaves the values exactly as they were.
        QCOMPARE(values, DefaultNotificationValues());
    }

    void filePath()
    {
        // The installation id is trimmed before hashing, so "  demo0001 " names the file after the
        // SHA-256 hex of "demo0001" plus ".json".
        QCOMPARE(QFileInfo(NotificationFilePath("/docs", "  demo0001 ")).fileName(),
                 QString::fromLatin1(QCryptographicHash::hash("demo0001", QCryptographicHash::Sha256).toHex()) + ".json");
        QCOMPARE(QFileInfo(NotificationFilePath("/docs", "x")).dir().dirName(), QStringLiteral("Vantorel_NotificationDrafts"));
        QString message;
        try {
            // An id that trims to empty throws instead of producing a path.
            NotificationFilePath("/docs", "   ");
        } catch (const CodecError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Wybierz instalację przed zapisaniem ustawień."));
    }

    void atomicSave()
    {
        QTemporaryDir dir;
        const QString path = NotificationFilePath(dir.path(), "demo0001");
        const QByteArray first = BuildNotificationDocument(DefaultNotificationValues());
        SaveNotificationFile(path, first);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first);
        file.close();
        // A successful save leaves no ".tmp" file behind.
        QVERIFY(!QFile::exists(path + ".tmp"));

        // A reader that holds the old file keeps reading the old text; the name shows the new.
        QFile held(path);
        QVERIFY(held.open(QIODevice::ReadOnly));
        TNotificationValues changed = DefaultNotificationValues();
        changed["QuietCheck"] = true;
        const QByteArray second = BuildNotificationDocument(changed);
        SaveNotificationFile(path, second);
        // The handle opened before the save still reads the first text, so the file is replaced
        // rather than rewritten in place.
        QCOMPARE(held.readAll(), first);
        QFile now(path);
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), second);

        // A folder that cannot be written fails the save and keeps the old file.
        QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The folder is now read and search only, so creating a new file in it should fail.
        bool failed = false;
        try {
            SaveNotificationFile(path, first);
        } catch (const CodecError &) {
            failed = true;
        }
        // Write permission is restored before checking, so the temporary folder can still be
        // cleaned up.
        QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Root ignores the permission bits, so only a non-root run must see the failure.
        if (geteuid() != 0) QVERIFY(failed);  // root writes anyway
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // A failed save must keep the second text; under root the save succeeds and writes the
        // first.
        QCOMPARE(after.readAll(), failed ? second : first);
    }

    void windowSavesAndLoads()
    {
        QTemporaryDir dir;
        auto *form = TNotificationSettingsForm::Execute(nullptr, "demo0001", dir.path());
        QCOMPARE(form->ScopeLabel->text(), QStringLiteral("Instalacja: demo0001"));
        // A new form with no saved file starts clean.
        QVERIFY(!form->Dirty());
        form->findChild<QCheckBox *>("QuietCheck")->setChecked(true);
        form->findChild<QLineEdit *>("T1Name")->setText("Kocioł");
        QVERIFY(form->Dirty());
        QCOMPARE(form->StatusLabel->text(), QStringLiteral("Niezapisane zmiany"));
        // With quiet hours on, the subtitle shows the default 22:00 – 07:00 range.
        QCOMPARE(form->findChild<QLabel *>("QuietSubtitle")->text(), QStringLiteral("22:00 – 07:00"));
        // Saving clears the dirty state, and the status then shows the push sync text for this
        // installation.
        form->SaveClick();
        QVERIFY(!form->Dirty());
        QCOMPARE(form->StatusLabel->text(), PushSyncStatusText("demo0001"));
        form->close();

        // The padded id is trimmed, so it finds the same file.
        auto *again = TNotificationSettingsForm::Execute(nullptr, " demo0001 ", dir.path());
        QVERIFY(again->findChild<QCheckBox *>("QuietCheck")->isChecked());
        QCOMPARE(again->findChild<QLineEdit *>("T1Name")->text(), QStringLiteral("Kocioł"));
        QVERIFY(!again->Dirty());
        again->close();

        // The saved file is overwritten with invalid JSON; the form still opens, marked dirty, and
        // asks the user to check and save again.
        QFile corrupt(NotificationFilePath(dir.path(), "demo0001"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{broken");
        corrupt.close();
        auto *broken = TNotificationSettingsForm::Execute(nullptr, "demo0001", dir.path());
        QVERIFY(broken->Dirty());
        QCOMPARE(broken->StatusLabel->text(),
                 QStringLiteral("Nie udało się odczytać lokalnych ustawień. Sprawdź wartości i zapisz ponownie."));
        broken->close();
    }

    void subtitlesAndPushSync()
    {
        // With a count the subtitle lists how many are chosen; with 0 it says they are off.
        QCOMPARE(NotificationSectionSubtitle("Łączność", 2), QStringLiteral("Łączność · wybrane: 2"));
        QCOMPARE(NotificationSectionSubtitle("Łączność", 0), QStringLiteral("Łączność · wyłączone"));
        QCOMPARE(QuietSectionSubtitle(true, "22:00", "07:00"), QStringLiteral("22:00 – 07:00"));
        QCOMPARE(QuietSectionSubtitle(false, "22:00", "07:00"), QStringLiteral("Wyłączone · harmonogram i wyjątki"));
        // With an account set and a sync marked pending, the status text is checked for that
        // installation.
        PushSyncSetAccounts({"demo0001"}, {"secret"});
        PushSyncMarkPending();
        QCOMPARE(PushSyncStatusText("demo0001"),
                 QStringLiteral("Zapis lokalny · synchronizacja push wymaga obsługiwanej aplikacji mobilnej"));
    }
};

QTEST_MAIN(TestNotificationSettings)
#include "tst_NotificationSettings.moc"
