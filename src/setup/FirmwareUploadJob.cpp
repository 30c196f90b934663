/*
 * Runs one firmware upload on the calling thread and reports every stage to the view. Run first
 * gates the job on the guard flag, the Wi-Fi network, the file's existence and its Intel HEX
 * check. It then makes up to kAttempts attempts to connect, begin and stream fixed-size blocks
 * over one socket, using TFirmwareUploadV2 when its greeting answers and TLegacyUploadClient
 * otherwise. Once a whole image is sent it sets the shared guard flag and waits with
 * WaitForProgrammingResult. The flag is cleared only for a confirmed success or device error.
 */
#include "setup/FirmwareUploadJob.h"

#include "common/Clock.h"
#include "platform/WiFiSsid.h"
#include "setup/FirmwareUploadV2.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <memory>

namespace vantorel {

namespace {

// Where an attempt failed; after the last attempt it picks the message and outcome.
enum class TStage { Connect, Begin, Blocks };

// Fills %1 in both language texts with the same number.
TBiText Format(const TBiText &text, int value)
{
    return {text.pl.arg(value), text.en.arg(value)};
}

// Appends one untranslated detail, such as an error text, to both languages.
TBiText Joined(const TBiText &head, const QString &detail)
{
    return {head.pl + detail, head.en + detail};
}

}  // namespace

TFirmwareUploadJob::TFirmwareUploadJob(const TDeviceConfig &device, IWiFiSsidSource &ssid,
                                       Clock &clock, IUploadJobView &view,
                                       std::atomic<bool> &uncertain, TUploadTimings timings)
    : device_(device), ssid_(ssid), clock_(clock), view_(view), uncertain_(uncertain),
      timings_(timings)
{
}

TUploadOutcome TFirmwareUploadJob::Run(const QString &fileName)
{
    // Returns before any view call, so a blocked run changes nothing on screen.
    if (uncertain_) return TUploadOutcome::Blocked;

    const QString ssid = ssid_.GetCurrentWiFiSSID();
    // This special SSID value is answered by asking for location permission rather than with a
    // warning.
    if (ssid == QLatin1String(kSsidLocalizationOff)) {
        view_.AskLocationPermission();
        return TUploadOutcome::LocationOff;
    }
    if (ssid != QLatin1String(kConfigAccessPointSsid)) {
        view_.ShowMessage({QStringLiteral("Brak połączenia z siecią Vantorel_Config. Włącz Lokalizację, "
                                          "połącz się z siecią i spróbuj ponownie."),
                           QStringLiteral("No connection to the Vantorel_Config network. Enable Location, "
                                          "connect to the network, and try again.")}, TMessageKind::Warning);
        return TUploadOutcome::NotOnConfigNetwork;
    }
    if (!QFileInfo::exists(fileName)) {
        view_.ShowMessage(TBiText::Same(QStringLiteral("File not found: ") + fileName), TMessageKind::Warning);
        return TUploadOutcome::FileMissing;
    }
    QString hexError;
    // The image is read and validated in full before anything is sent.
    if (!ValidateIntelHexFile(fileName, hexError)) {
        view_.ShowMessage(Joined({QStringLiteral("Nieprawidłowy plik firmware: "),
                                  QStringLiteral("Invalid firmware file: ")},
                                 hexError), TMessageKind::Warning);
        return TUploadOutcome::InvalidFile;
    }

    view_.SetProgramming(0, {});
    view_.SetStatus({QStringLiteral("Nie wyłączaj urządzenia do zakończenia aktualizacji! \r\n") + fileName,
                     QStringLiteral("Do not turn off the device until the update is complete! \r\n") + fileName});
    // Opened again for sending; the file may have vanished since the check.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        view_.ShowMessage(TBiText::Same(QStringLiteral("File not found: ") + fileName), TMessageKind::Warning);
        return TUploadOutcome::FileMissing;
    }
    const qint64 size = file.size();
    // Ceiling division: one byte past a whole number of blocks adds another chunk.
    const int totalChunks = int((size + kUploadBlockSize - 1) / kUploadBlockSize);
    view_.SetTransfer(0, totalChunks, {});

    QTcpSocket client;  // the upload connection, owned by this job while it runs
    std::unique_ptr<TFirmwareUploadV2> uploadV2;
    // Both protocols share client; the legacy client only uses it when Detect fails, and its
    // callback updates the main status line after each failed connect attempt.
    TLegacyUploadClient legacy(client, device_.host, quint16(device_.port), clock_, [this] {
        view_.SetInfo({QStringLiteral("Host Niepołączony."), QStringLiteral("Host Not Connected")});
    });
    QString firstUploadError;
    bool sent = false;
    // Each attempt starts over: file at 0, socket aborted, and on the framed path a new session
    // from Start.
    for (int attempt = 1; attempt <= kAttempts && !sent; ++attempt) {
        uploadV2.reset();
        file.seek(0);
        client.abort();
        view_.SetTransfer(0, totalChunks,
                          Format({QStringLiteral("Wysyłanie firmware (próba %1/3)..."),
                                  QStringLiteral("Uploading firmware (attempt %1/3)...")},
                                 attempt));
        TStage stage = TStage::Connect;
        QString finalUploadError;
        try {
            uploadV2 = std::make_unique<TFirmwareUploadV2>(client, device_.host, clock_,
                                                           quint16(device_.uploadPort),
                                                           quint16(device_.statusPort));
            // Detect fails when the upload port refuses or the greeting is wrong; the legacy
            // connect then retries for about 10 s and throws on failure, still in the Connect
            // stage.
            if (!uploadV2->Detect()) {
                uploadV2.reset();
                legacy.SetupTCPClient();
            }
            stage = TStage::Begin;
            if (uploadV2) {
                uploadV2->Start(quint32(size));
            } else if (!legacy.SendDataTCPClient(QByteArrayLiteral("FUPD"), 2, 5000)) {
                throw std::runtime_error(legacy.LastError().toStdString());
            }
            stage = TStage::Blocks;
            int chunk = 0;
            // Blocks are padded with zeros to full size; the framed path is told the real count,
            // while the legacy path sends the whole padded block.
            while (file.pos() < size) {
                QByteArray block = file.read(kUploadBlockSize);
                const int count = int(block.size());
                // Zero bytes before size is reached means a read error or a file that shrank,
                // which ends the attempt.
                if (count <= 0) throw std::runtime_error(file.errorString().toStdString());
                block.append(QByteArray(kUploadBlockSize - count, '\0'));
                if (uploadV2) {
                    uploadV2->SendBlock(block.constData(), count);
                } else if (!legacy.SendDataTCPClient(block, 2, 10000)) {
                    throw std::runtime_error(legacy.LastError().toStdString());
                }
                ++chunk;
                // Percent by bytes, not chunks: 512 of 1000 bytes shows 51.
                const int percent = int(file.pos() * 100 / size);
                view_.SetTransfer(chunk, totalChunks,
                                  Format({QStringLiteral("Wysłano: %1%"), QStringLiteral("Upload: %1%")}, percent));
            }
            sent = true;
        } catch (const std::exception &e) {
            finalUploadError = QString::fromUtf8(e.what());
            if (firstUploadError.isEmpty()) firstUploadError = finalUploadError;
            // A stream broken mid-blocks is dropped at once; the loop start aborts the socket
            // anyway before the next try.
            if (stage == TStage::Blocks) client.abort();
            // Earlier attempts pause attemptPauseMs and retry from the beginning.
            if (attempt < kAttempts) {
                clock_.SleepMs(timings_.attemptPauseMs);
                continue;
            }
            client.abort();
            // The last attempt's stage picks the message; the first error appears only in the
            // connect-failure text.
            switch (stage) {
            case TStage::Connect:
                view_.ShowMessage({QStringLiteral("Nie udało się połączyć z ESP32: ") + finalUploadError +
                                       QStringLiteral("\r\nPierwszy błąd: ") + firstUploadError,
                                   QStringLiteral("Unable to connect to ESP32: ") + finalUploadError +
                                       QStringLiteral("\r\nFirst error: ") + firstUploadError}, TMessageKind::Warning);
                view_.SetStatus({QStringLiteral("Błąd połączenia."), QStringLiteral("Connection error.")});
                return TUploadOutcome::ConnectFailed;
            case TStage::Begin:
                view_.ShowMessage(Joined({QStringLiteral("Nie można rozpocząć wysyłania firmware: "),
                                          QStringLiteral("Unable to start firmware upload: ")},
                                         finalUploadError), TMessageKind::Warning);
                return TUploadOutcome::BeginFailed;
            case TStage::Blocks:
                view_.ShowMessage(Joined({QStringLiteral("Wysyłanie firmware przerwane po 3 próbach: "),
                                          QStringLiteral("Firmware upload failed after 3 attempts: ")},
                                         finalUploadError), TMessageKind::Warning);
                view_.SetStatus({QStringLiteral("Błąd wysyłania firmware."), QStringLiteral("Firmware upload error.")});
                return TUploadOutcome::BlocksFailed;
            }
        }
    }

    // From here on the module may be programming: nothing may start another upload until it
    // has said how that ended.
    uncertain_ = true;
    // Left empty on the legacy path, so only stream frames can report there.
    TProgressQuery query;
    if (uploadV2) {
        try {
            uploadV2->Finish();
        } catch (const std::exception &) {
            // The result wait below tells what happened; a missing hand-over alone proves nothing.
        }
        // Captures uploadV2 by reference; it lives until Run returns, after the wait.
        query = [&](int &percent, int &state) { return uploadV2->QueryProgress(percent, state); };
    } else {
        // The legacy path sends the two bytes 1A 5C and waits up to 60 s for an answer; its
        // outcome is not checked, and the result wait decides.
        legacy.SendDataTCPClient(QByteArray::fromHex("1a5c"), 2, 60000);
    }
    // The socket that carried the upload is read for progress frames on both paths.
    const TProgrammingResult result = WaitForProgrammingResult(
        &client, query,
        [this](int percent, bool stalled) {
            view_.SetProgramming(
                percent,
                stalled ? TBiText{QStringLiteral("Brak informacji o postępie. Programowanie może trwać. "
                                                 "Nie wyłączaj ani nie resetuj urządzenia."),
                                  QStringLiteral("Progress unavailable. Programming may still be running. "
                                                 "Do not power off or reset the device.")}
                        : Format({QStringLiteral("Programowanie: %1% — nie wyłączaj urządzenia."),
                                  QStringLiteral("Programming: %1% — do not power off the device.")},
                                 percent));
        },
        timings_.giveUpMs, timings_.pollMs, timings_.stallMs, clock_);
    client.abort();

    switch (result) {
    case TProgrammingResult::prSuccess:
        // Only a confirmed result clears the guard flag.
        uncertain_ = false;
        view_.SetStatus({QStringLiteral("Aktualizacja zakończona."),
                         QStringLiteral("Update completed successfully. The device has been restarted.")});
        view_.ShowMessage({QStringLiteral("Aktualizacja zakończona pomyślnie. Zrestartowano urządzenie."),
                           QStringLiteral("Update completed successfully. The device has been restarted.")},
                          TMessageKind::Information);
        return TUploadOutcome::Success;
    case TProgrammingResult::prDeviceError:
        uncertain_ = false;
        view_.SetStatus({QStringLiteral("ESP32 potwierdziło błąd programowania."),
                         QStringLiteral("ESP32 confirmed a programming error.")});
        view_.ShowMessage({QStringLiteral("ESP32 zgłosiło błąd kasowania, zapisu lub weryfikacji pamięci. "
                                          "Urządzenie może wymagać ponownego zaprogramowania. Nie resetuj go "
                                          "w celu sprawdzenia."),
                           QStringLiteral("ESP32 reported an erase, write or verification error. The device "
                                          "may need reprogramming. Do not reset it to check.")}, TMessageKind::Warning);
        return TUploadOutcome::DeviceError;
    // An unknown result leaves the flag set, so every later Run in this window returns Blocked.
    case TProgrammingResult::prUnknown:
        break;
    }
    view_.SetStatus({QStringLiteral("Wynik programowania nieznany."), QStringLiteral("Programming result unknown.")});
    view_.ShowMessage({QStringLiteral("Nie udało się potwierdzić wyniku programowania. To nie oznacza nieudanej "
                                      "aktualizacji. Nie wyłączaj ani nie resetuj urządzenia. Ponowne "
                                      "uruchomienie aktualizacji w tym oknie zostało zablokowane."),
                       QStringLiteral("The programming result could not be confirmed. This does not mean the "
                                      "update failed. Do not power off or reset the device. Starting another "
                                      "update in this window is disabled.")}, TMessageKind::Warning);
    return TUploadOutcome::Unknown;
}

}  // namespace vantorel
