// ctest-labels: unit
// What the update window and the update button show, the update cache codec and the local
// names of server paths.
#include "common/SettingsStore.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateRules.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantorel;

// Checks the rules behind the update window and the update button: how version numbers are shown
// and coloured, when firmware, expansion and installer updates are offered, what the flags read
// back mean, which server paths may become local file names, and how the update cache is encoded
// and applied. Most tests pair a _data table with a slot that fetches one row and compares one
// function's result with it. No database or network is used; only the cache and download path
// tests touch disk, through a temporary folder. cacheRoundTrip encodes, saves, reloads and then
// applies the cache, so the applied view comes from what was read back from disk.
class tst_UpdateRules : public QObject {
    Q_OBJECT

private slots:
    void gridVersion_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        // The first digit becomes the major part and the rest follows the point: "533" shows as
        // 5.33 and "61" as 6.1; fewer than two digits show as "0".
        QTest::newRow("533") << "533" << "5.33";
        QTest::newRow("two digits") << "61" << "6.1";
        QTest::newRow("one digit") << "5" << "0";
        QTest::newRow("empty") << "" << "0";
    }
    void gridVersion()
    {
        QFETCH(QString, digits);
        QFETCH(QString, shown);
        QCOMPARE(GridVersionText(digits), shown);
    }

    void firmwareAvailability_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("english");
        const QString low = "Firmware version is too low. AutoUpdate is unavailable.";
        // Version 0 counts as unknown: the grid stays disabled and neither language gets a text.
        QTest::newRow("unknown") << 0 << false << "";
        // Below 5.00 only the short sentence is shown, without a minimum version to update to; 401
        // reads as 4.1 (major times 100 plus minor).
        QTest::newRow("4.99") << 499 << false << low;
        QTest::newRow("4.1") << 401 << false << low;
        // Each major line has its own minimum: 5.33 for 5.x and 6.13 for 6.x. A version just below
        // it adds a CRLF and the manual-update line naming that minimum.
        QTest::newRow("5.32") << 532 << false
            << low + "\r\nUpdate the software manually to at least version 5.33.";
        QTest::newRow("5.33") << 533 << true << "";
        // 5100 reads as 5.100, which is above 5.33, so it is enabled even though the number is
        // larger than any 6.x value.
        QTest::newRow("5.100") << 5100 << true << "";
        QTest::newRow("6.12") << 612 << false
            << low + "\r\nUpdate the software manually to at least version 6.13.";
        QTest::newRow("6.13") << 613 << true << "";
        QTest::newRow("7.1") << 701 << true << "";
    }
    void firmwareAvailability()
    {
        QFETCH(int, version);
        QFETCH(bool, enabled);
        QFETCH(QString, english);
        const TFirmwareAvailability a = FirmwareAvailability(version);
        QCOMPARE(a.gridEnabled, enabled);
        QCOMPARE(a.text.en, english);
        // Polish text must be present exactly when English text is; only the 5.32 row checks the
        // Polish wording itself.
        QCOMPARE(a.text.pl.isEmpty(), english.isEmpty());
        if (version == 532)
            QCOMPARE(a.text.pl, QStringLiteral("Zbyt niska wersja firmware. AutoUpdate niedostępny.\r\n"
                                               "Zaktualizuj oprogramowanie ręcznie do minimalnej wersji 5.33."));
    }

    void appVersionLine_data()
    {
        QTest::addColumn<int>("versionNr");
        QTest::addColumn<int>("newver");
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("english");
        // Download is offered only when the server's number is above the running one. The "latest"
        // sentence names the fourth argument of AppVersionLine, and the "new version" sentence
        // names the third.
        QTest::newRow("same") << 757 << 757 << false
                              << "Latest version is 7.57. You are using the latest version.";
        QTest::newRow("newer") << 757 << 758 << true << "New version 7.58 available. Download?";
        // A server number below the running one reads like an equal one: no download, and the
        // running version named.
        QTest::newRow("server older") << 757 << 700 << false
                                      << "Latest version is 7.57. You are using the latest version.";
    }
    void appVersionLine()
    {
        QFETCH(int, versionNr);
        QFETCH(int, newver);
        QFETCH(bool, download);
        QFETCH(QString, english);
        const TAppVersionLine line = AppVersionLine(versionNr, newver, "7.58", "7.57");
        QCOMPARE(line.downloadEnabled, download);
        QCOMPARE(line.text.en, english);
    }

    void colours_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("row0");
        QTest::addColumn<quint32>("colour");
        // CurrentFirmwareColour compares the running firmware with the server's row 0 digits; a
        // different version and a missing row both show the outdated colour.
        QTest::newRow("same") << 533 << "533" << kColourCurrent;
        QTest::newRow("older") << 533 << "534" << kColourOutdated;
        QTest::newRow("no server row") << 533 << "" << kColourOutdated;
        // 701 and "71" both stand for 7.1 and count as the same version, so the comparison is not
        // a plain comparison of the two digit strings.
        QTest::newRow("7.1 against 71") << 701 << "71" << kColourCurrent;
    }
    void colours()
    {
        QFETCH(int, firmware);
        QFETCH(QString, row0);
        QFETCH(quint32, colour);
        QCOMPARE(CurrentFirmwareColour(firmware, row0), colour);
        // The Polish label puts a CRLF between its word and the version text shown for the number,
        // here 5.33.
        QCOMPARE(CurrentFirmwareText(533).pl, QStringLiteral("Aktualnie:\r\n5.33"));
        // Wi-Fi versions compare as strings: equal is current, anything else is outdated.
        QCOMPARE(WiFiFirmwareColour("1.2.3", "1.2.3"), kColourCurrent);
        QCOMPARE(WiFiFirmwareColour("1.2.2", "1.2.3"), kColourOutdated);
    }

    void x4Version_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("version");
        // X4VersionText takes the digits and points right after the first "_X4V=" marker and stops
        // at the next other character, as the underscore here.
        QTest::newRow("digits and point") << "AB_X4V=2.14_CD" << "2.14";
        // Only the first marker counts; a later one is ignored.
        QTest::newRow("first of two") << "_X4V=3_X4V=4" << "3";
        // An empty run after the marker, a marker at the very end and no marker at all each give
        // "?".
        QTest::newRow("nothing after it") << "AB_X4V=_CD" << "?";
        QTest::newRow("at the end") << "AB_X4V=" << "?";
        QTest::newRow("no marker") << "ABCD" << "?";
    }
    void x4Version()
    {
        QFETCH(QString, status);
        QFETCH(QString, version);
        QCOMPARE(X4VersionText(status), version);
        // When the first argument is true the button shows the parsed version in parentheses, "?"
        // included; when false its label is fixed and the status is not used.
        QCOMPARE(ExpansionButtonText(true, status), "Aktualizuj expander BMS (" + version + ")");
        QCOMPARE(ExpansionButtonText(false, status), QStringLiteral("Aktualizacja expandera BMS"));
    }

    void expansionAvailable_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("available");
        // Offered only with a login, in server mode, with a non-blank account and firmware of 7.x
        // or later: 701 passes, 699 does not.
        QTest::newRow("7.1 server login") << true << true << "demo0001" << 701 << true;
        QTest::newRow("6.99") << true << true << "demo0001" << 699 << false;
        QTest::newRow("not logged in") << false << true << "demo0001" << 701 << false;
        QTest::newRow("direct mode") << true << false << "demo0001" << 701 << false;
        // An account made only of blanks counts as no account.
        QTest::newRow("blank login") << true << true << "  " << 701 << false;
    }
    void expansionAvailable()
    {
        QFETCH(bool, login);
        QFETCH(bool, server);
        QFETCH(QString, account);
        QFETCH(int, firmware);
        QFETCH(bool, available);
        QCOMPARE(ExpansionUpdateAvailable(login, server, account, firmware), available);
    }

    void flagsReadBack_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("configOn");
        QTest::addColumn<int>("wifi");
        // ConfigModeOn reads the sixth character; WiFiUpdateState reads the seventh: 0 is done, 1
        // running and 2 failed in the full sixteen-character value.
        QTest::newRow("all zero") << "0000000000000000" << false << int(TWiFiUpdateState::Done);
        QTest::newRow("config on, wifi asked") << "0000011000000000" << true
                                               << int(TWiFiUpdateState::Running);
        QTest::newRow("wifi failed") << "0000002000000000" << false << int(TWiFiUpdateState::Failed);
        // A value too short to read is reported as running, so the wait goes on rather than ending
        // on a guess.
        QTest::newRow("five characters") << "00000" << false << int(TWiFiUpdateState::Running);
        // Six characters are enough for the configuration-mode flag, but not for the Wi-Fi state.
        QTest::newRow("six, config on") << "000001" << true << int(TWiFiUpdateState::Running);
        // Even seven characters with a 0 in the seventh place read as running, not done, so a done
        // reading needs a longer value.
        QTest::newRow("seven characters") << "0000000" << false << int(TWiFiUpdateState::Running);
        QTest::newRow("empty") << "" << false << int(TWiFiUpdateState::Running);
    }
    void flagsReadBack()
    {
        QFETCH(QString, flags);
        QFETCH(bool, configOn);
        QFETCH(int, wifi);
        QCOMPARE(ConfigModeOn(flags), configOn);
        QCOMPARE(int(WiFiUpdateState(flags)), wifi);
    }

    void expansionMessage_data()
    {
        QTest::addColumn<bool>("ordered");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("message");
        // The message is chosen by ordered first and then by row; the flags only matter when a row
        // exists but nothing was ordered.
        QTest::newRow("ordered") << true << true << "" << "Zlecono aktualizacje expandera dla L1.";
        QTest::newRow("no row") << false << false << "" << "Brak wpisu vt_parameters dla konta L1.";
        // A 1 in the fourteenth place means an expansion order is already waiting.
        QTest::newRow("already ordered") << false << true << "00000000000001"
                                         << "Aktualizacja expandera dla L1 jest juz zlecona.";
        // A 1 in the tenth place means the main update is running, and the order is not placed.
        QTest::newRow("main update") << false << true << "0000000001000000"
                                     << "Dla L1 trwa aktualizacja glownego Vantorel.";
        // Any other value is quoted with its surrounding blanks trimmed: " 00A0 " shows as [00A0].
        QTest::newRow("letters") << false << true << " 00A0 "
                                 << "Nie zapisano zlecenia dla L1. Aktualna wartosc e_command: [00A0].";
    }
    void expansionMessage()
    {
        QFETCH(bool, ordered);
        QFETCH(bool, row);
        QFETCH(QString, flags);
        QFETCH(QString, message);
        QCOMPARE(ExpansionRequestMessage("L1", ordered, row, flags), message);
    }

    void updateButton_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("polish");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<bool>("enabled");
        // A percent of -1 means no file is coming down, so no percentage is added to the caption.
        QTest::newRow("idle") << false << false << false << -1 << "Update" << "Aktualizacja" << kColourPlain << true;
        // While a check runs, the button is disabled and keeps the plain colour.
        QTest::newRow("running") << true << false << false << -1 << "Checking..." << "Sprawdzanie..." << kColourPlain
                                 << false;
        // A percent of 0 or more is appended after the caption, as 42 becomes "42%".
        QTest::newRow("running, a file coming down") << true << false << false << 42 << "Checking... 42%"
                                                     << "Sprawdzanie... 42%" << kColourPlain << false;
        // A failed check leaves the button enabled, offering to check again in the outdated
        // colour.
        QTest::newRow("failed") << false << true << false << -1 << "Check again" << "Ponów sprawdzanie"
                                << kColourOutdated << true;
        QTest::newRow("new version") << false << false << true << -1 << "New version" << "Nowa wersja"
                                     << kColourNewVersion << true;
    }
    void updateButton()
    {
        QFETCH(bool, running);
        QFETCH(bool, failed);
        QFETCH(bool, available);
        QFETCH(int, percent);
        QFETCH(QString, english);
        QFETCH(QString, polish);
        QFETCH(quint32, colour);
        QFETCH(bool, enabled);
        TUpdateCheckState s;
        s.running = running;
        s.failed = failed;
        s.available = available;
        s.percent = percent;
        const TUpdateButtonLook look = UpdateButtonLook(s);
        QCOMPARE(look.caption.en, english);
        QCOMPARE(look.caption.pl, polish);
        QCOMPARE(look.colour, colour);
        QCOMPARE(look.enabled, enabled);
    }

    void installerDownloadFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("timeLimitMs");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("polish");
        // A cancelled download ignores both limits and says nothing was saved.
        QTest::newRow("cancelled") << int(TFtpFailure::Cancelled) << qint64(1) << qint64(1)
                                   << "Download of the new version cancelled. Nothing was saved."
                                   << "Pobieranie nowej wersji przerwane. Nic nie zapisano.";
        // The time limit is given in milliseconds and shown rounded up to whole seconds: 1500 ms
        // appears as 2 s.
        QTest::newRow("time up, seconds") << int(TFtpFailure::TimedOut) << qint64(1) << qint64(1500)
                                          << "Error while downloading new version:\r\nThe download took longer than 2 s "
                                             "and was stopped."
                                          << "Błąd podczas pobierania nowej wersji:\r\nPobieranie trwało dłużej niż 2 s "
                                             "i zostało przerwane.";
        // An hour, 3 600 000 ms, is shown as 60 min rather than in seconds.
        QTest::newRow("time up, minutes") << int(TFtpFailure::TimedOut) << qint64(1) << qint64(60 * 60 * 1000)
                                          << "Error while downloading new version:\r\nThe download took longer than 60 "
                                             "min and was stopped."
                                          << "Błąd podczas pobierania nowej wersji:\r\nPobieranie trwało dłużej niż 60 "
                                             "min i zostało przerwane.";
        // The byte limit is shown in megabytes: 512 * 1024 * 1024 bytes appears as 512 MB.
        QTest::newRow("too large") << int(TFtpFailure::TooLarge) << qint64(512) * 1024 * 1024 << qint64(1)
                                   << "Error while downloading new version:\r\nThe file on the server is larger than "
                                      "512 MB; it was not downloaded."
                                   << "Błąd podczas pobierania nowej wersji:\r\nPlik na serwerze jest większy niż "
                                      "512 MB; nie pobrano go.";
        QTest::newRow("size not as stated") << int(TFtpFailure::SizeMismatch) << qint64(1) << qint64(1)
                                            << "Error while downloading new version:\r\nThe server sent a file of another "
                                               "size than it stated; it was not saved."
                                            << "Błąd podczas pobierania nowej wersji:\r\nSerwer przesłał plik innej "
                                               "wielkości, niż podał; nie zapisano go.";
        // Any other failure puts the given detail text after the common first line unchanged, in
        // both languages.
        QTest::newRow("other failure") << int(TFtpFailure::Failed) << qint64(1) << qint64(1)
                                       << "Error while downloading new version:\r\nLogin denied"
                                       << "Błąd podczas pobierania nowej wersji:\r\nLogin denied";
    }
    void installerDownloadFailure()
    {
        QFETCH(int, kind);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, timeLimitMs);
        QFETCH(QString, english);
        QFETCH(QString, polish);
        const TBiText text = InstallerDownloadFailureText(TFtpFailure(kind), "Login denied", {maxBytes, timeLimitMs});
        QCOMPARE(text.en, english);
        QCOMPARE(text.pl, polish);
    }

    void espChoice()
    {
        // The cell text is made from a version, and EspChoice reads the version back from that
        // cell to compare it with the installed one.
        const TBiText cell = WiFiModuleCellText("1.2.4");
        QCOMPARE(EspChoice(cell, "1.2.3").enable, true);
        // Each language names the row as its own cell does.
        QCOMPARE(EspChoice(cell, "1.2.3").text.pl,
                 QStringLiteral("Wybrano Wersja modułu Wi-Fi: 1.2.4 Czy napewno pobrac i wgrac Firmware ?"));
        QCOMPARE(EspChoice(cell, "1.2.3").text.en,
                 QStringLiteral("Selected Wi-Fi module version: 1.2.4 Are you sure you want to download and install the firmware?"));
        // A cell whose text is not one WiFiModuleCellText made holds no version to offer, so the
        // choice stays disabled.
        QCOMPARE(EspChoice(TBiText::Same("x"), "1.2.3").enable, false);
        QVERIFY(WiFiModuleCellText("x").IsEmpty());
        // An installed version of 0.0.0 disables the choice and asks for a manual update instead.
        const TEspChoice invalid = EspChoice(cell, "0.0.0");
        QCOMPARE(invalid.enable, false);
        QCOMPARE(invalid.text.en, QStringLiteral("Firmware 0.0.0 Incerrect !!! Update manual."));
    }

    void localName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");  // empty: refused
        // LocalFileName keeps the part after the last slash or backslash, and its result tells
        // whether that part was accepted.
        QTest::newRow("plain") << "VT_533.hex" << "VT_533.hex";
        QTest::newRow("folders") << "/firmware/5/VT_533.hex" << "VT_533.hex";
        QTest::newRow("backslashes") << "firmware\\VT_533.hex" << "VT_533.hex";
        QTest::newRow("empty") << "" << "";
        // An empty last part, ".", and ".." are refused, since none of them names a file.
        QTest::newRow("folder only") << "firmware/" << "";
        QTest::newRow("dot") << "firmware/." << "";
        QTest::newRow("dot dot") << "firmware/.." << "";
        QTest::newRow("climbing") << "../etc/VT_533.hex" << "";
        // Any ".." part refuses the whole path, even when the last part is a plain name.
        QTest::newRow("climbing inside") << "firmware/../VT_533.hex" << "";
        // Qt reads a name beginning with ":" as a resource path, outside the download folder.
        QTest::newRow("resource path") << "firmware/:VT_533.hex" << "";
        // Only a leading colon is refused; a colon further into the name is kept.
        QTest::newRow("colon inside") << "firmware/VT:533.hex" << "VT:533.hex";
        // The system ends a name at a NUL; no control character is part of a file name here.
        QTest::newRow("NUL") << "fw/a.hex" + QString(QChar(0x00)) + "b" << "";
        // Refused characters are C0 controls, DEL and the C1 range 0x80 to 0x9F, in any part of
        // the path.
        QTest::newRow("NUL alone") << QString(QChar(0x00)) << "";
        QTest::newRow("CR") << "fw/a.hex\r" << "";
        QTest::newRow("LF") << "fw/a\nb.hex" << "";
        QTest::newRow("TAB") << "fw/\ta.hex" << "";
        QTest::newRow("DEL") << "fw/a.hex\x7f" << "";
        QTest::newRow("C1 first") << "fw/a.hex" + QString(QChar(0x80)) << "";
        QTest::newRow("C1 last") << "fw/a.hex" + QString(QChar(0x9F)) << "";
        QTest::newRow("control in a folder") << "f\x01w/a.hex" << "";
        // No-break space (0xA0) and the euro sign lie outside those ranges and are kept.
        QTest::newRow("not controls") << "fw/a" + QString(QChar(0xA0)) + QString(QChar(0x20AC)) + ".hex"
                                      << "a" + QString(QChar(0xA0)) + QString(QChar(0x20AC)) + ".hex";
        // A drive letter and backslashes are dropped with the folders, leaving only the file name.
        QTest::newRow("absolute, backslashes") << "C:\\Windows\\a.hex" << "a.hex";
        QTest::newRow("backslash climbing") << "fw\\..\\a.hex" << "";
    }
    void localName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QString got;
        // On a refused path got must stay empty, the same as before the call.
        QCOMPARE(LocalFileName(path, got), !name.isEmpty());
        QCOMPARE(got, name);
    }

    // The local file is checked once made: directly in the download folder, under its name.
    void downloadPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");  // empty: refused
        QTest::newRow("plain") << "fw/VT_533.hex" << "VT_533.hex";
        QTest::newRow("absolute server path") << "/fw/VT_533.hex" << "VT_533.hex";
        QTest::newRow("absolute, backslashes") << "C:\\fw\\VT_533.hex" << "VT_533.hex";
        QTest::newRow("NUL") << "fw/VT_533.hex" + QString(QChar(0x00)) + "b" << "";
        QTest::newRow("C1") << "fw/VT_533.hex" + QString(QChar(0x85)) << "";
        QTest::newRow("climbing") << "../VT_533.hex" << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("resource path") << "fw/:VT_533.hex" << "";
        // "~" is taken as a plain file name inside the download folder, not as the home folder.
        QTest::newRow("home folder") << "~" << "~";
    }
    void downloadPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("Vantorel");
        QVERIFY(QDir().mkpath(folder));
        // An accepted path gives the folder joined with the checked name; a refused one gives a
        // null QString.
        QCOMPARE(DownloadPath(folder, path), name.isEmpty() ? QString() : QDir(folder).filePath(name));
    }

    void refusedNameText()
    {
        // Each control character is written as \x with two lowercase hex digits: NUL as \x00, CR
        // as \x0d, 0x9B as \x9b; other characters stay as they are.
        QCOMPARE(RefusedNameText("fw/a.hex" + QString(QChar(0x00)) + "b\r" + QString(QChar(0x9B))),
                 QStringLiteral("Refused file name on the update server: fw/a.hex\\x00b\\x0d\\x9b"));
    }

    // A row of the server's lists is offered only with what choosing it needs.
    void rowsOffered_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("offered");
        // A row needs both a version of at least two digits and a file name that LocalFileName
        // accepts.
        QTest::newRow("version and file") << "533" << "fw/VT_533.hex" << true;
        QTest::newRow("two digits") << "61" << "fw/VT_61.hex" << true;
        QTest::newRow("no version (NULL)") << "" << "fw/VT_533.hex" << false;
        QTest::newRow("one digit") << "5" << "fw/VT_5.hex" << false;
        QTest::newRow("no file (NULL)") << "533" << "" << false;
        QTest::newRow("folder only") << "533" << "fw/" << false;
        // A file name the local-name check refuses hides the row just as a missing file does.
        QTest::newRow("refused file") << "533" << "fw/VT_533.hex" + QString(QChar(0x00)) << false;
    }
    void rowsOffered()
    {
        QFETCH(QString, digits);
        QFETCH(QString, file);
        QFETCH(bool, offered);
        QCOMPARE(FirmwareRowOffered(digits, file), offered);
    }

    void cacheRoundTrip()
    {
        QTemporaryDir dir;
        // A second store on the same folder reads back what the first one saved, so the comparison
        // below goes through disk.
        TSettingsStore store({}, dir.path());
        TUpdateInfo info;
        info.newver = 758;
        info.vername_tmp = "7.58";
        info.remotefile = "setup/Vantorel-7.58.exe";
        info.FUpdateNewFunctions = "Nowe funkcje";
        info.FirmVNum = {"534", "533", ""};
        info.FirmVFile = {"fw/VT_534.hex", "fw/VT_533.hex", ""};
        // The arguments are the running firmware, the server info, the Wi-Fi version and the flash
        // size in MB; each entry after index 0 carries a prefix before its value.
        const TFData encoded = EncodeFData(533, info, "1.2.3", 4);
        QCOMPARE(encoded[0], QStringLiteral("533"));
        QCOMPARE(encoded[5], QStringLiteral("FRF_fw/VT_534.hex"));
        // An empty value is encoded as its prefix alone.
        QCOMPARE(encoded[8], QStringLiteral("FRN_"));
        QCOMPARE(encoded[10], QStringLiteral("WFF_1.2.3"));
        QCOMPARE(encoded[12], QStringLiteral("WFM_4"));
        QVERIFY(SaveFData(store, encoded));
        TSettingsStore again({}, dir.path());
        const TFData loaded = LoadFData(again);
        QCOMPARE(loaded, encoded);

        // not logged in: everything, the server's row 3 stays as it was (prefix only)
        TCachedUpdateView view;
        view.info.FirmVNum[2] = "keep";
        // Without a login everything in the cache is applied, except that an entry holding only
        // its prefix leaves its field unchanged, which is why "keep" survives.
        ApplyFData(loaded, false, 0, view);
        QCOMPARE(view.firmwareVer, 533);
        QCOMPARE(view.info.newver, 758);
        QCOMPARE(view.info.FirmVFile[0], QStringLiteral("fw/VT_534.hex"));
        QCOMPARE(view.info.FirmVNum[2], QStringLiteral("keep"));
        QCOMPARE(view.wifiFirmwareVersion, QStringLiteral("1.2.3"));
        QCOMPARE(view.wifiFlashMB, 4);
        QCOMPARE(view.newFunctions, QStringLiteral("Nowe funkcje"));

        // logged in with a live reading: the live firmware and Wi-Fi values stay
        TCachedUpdateView live;
        live.firmwareVer = 701;
        live.wifiFirmwareVersion = "2.0.0";
        live.wifiFlashMB = 8;
        // Logged in with a live firmware reading, the live firmware and Wi-Fi values stay, while
        // the server's version info still comes from the cache.
        ApplyFData(loaded, true, 701, live);
        QCOMPARE(live.firmwareVer, 701);
        QCOMPARE(live.wifiFirmwareVersion, QStringLiteral("2.0.0"));
        QCOMPARE(live.wifiFlashMB, 8);
        QCOMPARE(live.info.newver, 758);
    }

    void cacheOddValues()
    {
        TFData odd;
        // A version field that does not parse as a number leaves the existing value unchanged.
        odd[1] = "7.5x";        // not a number: kept
        // A flash size outside the accepted range sets the field to 0 instead of keeping the old
        // 4, unlike the other odd values.
        odd[12] = "WFM_999999"; // not a flash size: 0
        odd[10] = "WFF_";       // prefix only: kept
        TCachedUpdateView view;
        view.info.newver = 700;
        view.wifiFirmwareVersion = "1.0.0";
        view.wifiFlashMB = 4;
        ApplyFData(odd, false, 0, view);
        QCOMPARE(view.info.newver, 700);
        QCOMPARE(view.wifiFirmwareVersion, QStringLiteral("1.0.0"));
        QCOMPARE(view.wifiFlashMB, 0);
    }
};

QTEST_GUILESS_MAIN(tst_UpdateRules)
#include "tst_UpdateRules.moc"
