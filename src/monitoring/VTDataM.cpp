#include "monitoring/VTDataM.h"

#include "common/Clock.h"
#include "common/NamedTimer.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "monitoring/StartupLog.h"
#include "monitoring/UsbLink.h"
#include "platform/DeviceThread.h"
#include "platform/SerialPortEnumerator.h"
#include "platform/WiFiSsid.h"

#include <QSqlError>
#include <QSqlQuery>
#include <exception>

namespace vantorel {

TDM::TDM(QObject *parent) : QObject(parent), dbConfig_(TAppConfig::Current().database)
{
    setObjectName(QStringLiteral("DM"));
    Timer1 = NewNamedTimer(this, QStringLiteral("Timer1"), 2000);
    ComTimer = NewNamedTimer(this, QStringLiteral("ComTimer"), 1000);
    TimerAnim = NewNamedTimer(this, QStringLiteral("TimerAnim"), 20);
    connect(Timer1, &QTimer::timeout, this, &TDM::Timer1Timer);

    deviceThread_ = std::make_unique<DeviceThread>();
    deviceThread_->Start();
    const TDeviceConfig &device = TAppConfig::Current().device;
    std::shared_ptr<ISerialPortEnumerator> ports = std::make_shared<QtSerialPortEnumerator>();
    if (!device.serialPort.isEmpty()) ports = std::make_shared<ExtraPortEnumerator>(ports, device.serialPort);
    ssidSource_ = ConfiguredWiFiSsidSource(device.joinedNetwork);
    usbLink_ = std::make_unique<UsbLink>(*deviceThread_, ports, ssidSource_, Clock::System(),
                                         device.host, quint16(device.port));
    connect(ComTimer, &QTimer::timeout, usbLink_.get(), &UsbLink::ComTimerTimer);
    connect(usbLink_.get(), &UsbLink::ComTimerEnabled, ComTimer, [this](bool on) {
        if (on) ComTimer->start();
        else ComTimer->stop();
    });

    mainName_ = NewConnectionName(QStringLiteral("main"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), mainName_);
    ConfigureConnection(db, dbConfig_, 5);
    SetStartupLogDatabase(dbConfig_);
}

TDM::~TDM()
{
    // The link closes its port on the device thread, which must still run for that; jobs that
    // refer to the link are dropped by the stop, before the link goes.
    usbLink_->Shutdown();
    deviceThread_->Stop();
    usbLink_.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(mainName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(mainName_);
}

void TDM::SetDbConfig(const TDatabaseConfig &config)
{
    dbConfig_ = config;
    SetStartupLogDatabase(dbConfig_);
    QSqlDatabase db = MyConnection1();
    if (db.isOpen()) db.close();
    ConfigureConnection(db, dbConfig_, 5);
}

QSqlDatabase TDM::MyConnection1() const
{
    return QSqlDatabase::database(mainName_, false);
}

bool TDM::EnsureMyConnection(const std::function<void(const QString &)> &log, Clock &clock)
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QSqlDatabase db = MyConnection1();
        QString failure;
        if (!db.isOpen() && !db.open()) {
            failure = SqlErrorText(db.lastError());
        } else {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT 1"))) return true;
            failure = SqlErrorText(q.lastError());
        }
        if (log) log(failure);
        db.close();
        clock.SleepMs(150);
    }
    return false;
}

void TDM::MyConnection1ConnectionLost()
{
    QSqlDatabase db = MyConnection1();
    if (db.isOpen()) db.close();
}

bool TDM::IsConnectionLost(const QSqlError &error)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013");
}

void TDM::Timer1Timer()
{
    if (!pollTarget_) return;
    const TPollPlan plan = PlanPollTick(pollTarget_->PollState());
    if (plan.timer == TPollPlan::Timer::KeepRunning) return;
    Timer1->stop();
    if (plan.timer == TPollPlan::Timer::SwitchOff) return;
    // Whatever the work does, polling goes on: a failing tick must not stop live data for good.
    try {
        if (plan.direct) {
            if (plan.showDirectModeInfo) pollTarget_->SetInfoText(QStringLiteral("Direct Mode."));
            for (const TDirectRequest &r : plan.directRequests) pollTarget_->SendDirectCommand(r.account, r.command);
            pollTarget_->CheckLastTimeDirect(plan.directLastTimeAccount);
        } else {
            if (plan.readerAccount) pollTarget_->StartReader(plan.readerAccount);
            for (int account : plan.cardAccounts) pollTarget_->StartReader(account);
            if (plan.lastTimeAccount) pollTarget_->CheckLastTime(plan.lastTimeAccount);
        }
    } catch (const std::exception &e) {
        pollTarget_->LogPollError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        pollTarget_->LogPollError(QStringLiteral("unknown error in the poll tick"));
    }
    Timer1->start();
}

}  // namespace vantorel
