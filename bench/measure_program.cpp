// The whole program as its user runs it: started as its entry starts it, with the style sheets
// beside it, driven through its windows by the controls' names against the demo database and the
// controller simulator. scripts/measure-program.sh starts those and runs each part:
//   measure_program bare              a plain window of this binary: launch -> painted
//   measure_program start             the program's start: launch -> login window painted
//   measure_program server            a login of the three demo accounts, a visit of every tab,
//                                     the AI plan's loads and the animation's CPU
//   measure_program latency MS        the same login through a proxy that delays each way by MS
//                                     (to the day chart drawn and to the cards' values), then
//                                     each tab's first read, poll ticks, and a tab's first read
//                                     after the unused connections closed; the login and that
//                                     read beside their physical floor: the client library's
//                                     connect and then the statements the program needs for them
//   measure_program direct PORT       a direct-mode login of Vantorel 1 to the controller at PORT
//   measure_program held              the connections the program holds on the server after
//                                     VANTOREL_MEASURE_HELD_SECONDS (300) on the data tab and after
//                                     a tour of every tab
// Each figure is printed beside its floor, measured in the same run, and its goal.
// The launch is VANTOREL_LAUNCH_US (microseconds since the epoch: bash's EPOCHREALTIME without
// its point), else the start of main. The program reads its database as always (VANTOREL_DB_*);
// the server's counters and general log are read as the tests' administrator (VANTOREL_TEST_DB_*).
#include "app/AppWindows.h"
#include "app/ProgramEnd.h"
#include "app/ProgramStart.h"
#include "app/Vantore.h"
#include "charts/ui/ChartsTab.h"
#include "charts/RDNDataLoad.h"
#include "common/AppConfig.h"
#include "common/MainThread.h"
#include "monitoring/Accounts.h"
#include "monitoring/DbConnection.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowWidgets.h"
#include "monitoring/ui/PinForm.h"
#include "support/ProcessCpu.h"
#include "support/TcpProxy.h"
#include "widgets/DirectPixels.h"

#include <QAbstractBarSeries>
#include <QAbstractButton>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QXYSeries>

#include <mysql.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vantorel;
using namespace vantorel::test;

// --- which threads connect to the database ------------------------------------------------------

namespace {

struct TConnectWatch {
    std::atomic<int> port{0};  // 0: nothing watched
    QMutex mutex;
    std::vector<std::pair<pid_t, QByteArray>> connects;  // thread id, thread name
};

TConnectWatch &ConnectWatch()
{
    static TConnectWatch watch;
    return watch;
}

}  // namespace

// Every TCP connect of the process passes here (the executable exports this one symbol, so the
// client library's and Qt's calls find it first); those to the watched port are recorded with
// the thread that made them.
extern "C" int connect(int fd, const struct sockaddr *address, socklen_t length)
{
    using TConnect = int (*)(int, const struct sockaddr *, socklen_t);
    static const auto next = reinterpret_cast<TConnect>(dlsym(RTLD_NEXT, "connect"));
    TConnectWatch &watch = ConnectWatch();
    const int port = watch.port.load();
    if (port != 0 && address && address->sa_family == AF_INET
        && ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port) == port) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        QMutexLocker lock(&watch.mutex);
        watch.connects.emplace_back(gettid(), QByteArray(name));
    }
    return next(fd, address, length);
}

namespace {

// --- clocks ---------------------------------------------------------------------------------------

qint64 launchUs = 0;

qint64 EpochUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double MsSinceLaunch()
{
    return double(EpochUs() - launchUs) / 1e3;
}

// The same clock as TcpProxy's request times.
qint64 NowNs()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

double MsBetween(qint64 fromNs, qint64 toNs)
{
    return double(toNs - fromNs) / 1e6;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The display server the program draws on (--xvfb): its process id from
// VANTOREL_MEASURE_DISPLAY_PID, 0 when none is watched.
pid_t DisplayServerPid()
{
    return pid_t(qEnvironmentVariableIntValue("VANTOREL_MEASURE_DISPLAY_PID"));
}

// The CPU time the display server used so far, read from its own process; 0 when none is watched.
double DisplayServerCpuMs()
{
    return ProcessCpuSeconds(DisplayServerPid()) * 1e3;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// --- the report -----------------------------------------------------------------------------------

// One row: what the user waits for, the figure, its floor from the same run, the ratio, the goal.
void Figure(const QString &what, const QString &measured, const QString &floor, double ratio, const QString &goal)
{
    const QString r = ratio > 0 ? QStringLiteral("%1x").arg(ratio, 0, 'f', ratio < 10 ? 2 : 0) : QStringLiteral("-");
    std::printf("| %s | %s | %s | %s | %s |\n", qPrintable(what), qPrintable(measured), qPrintable(floor), qPrintable(r),
                qPrintable(goal));
    std::fflush(stdout);
}

void Note(const QString &text)
{
    std::printf("    %s\n", qPrintable(text));
    std::fflush(stdout);
}

QString Ms(double ms)
{
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', ms < 10 ? 2 : 1);
}

// --- waiting on the window's thread -------------------------------------------------------------

// One piece of work the window's thread ran (see TPieceClock), for the opt-in listing.
struct TPiece {
    double atMs = 0;   // its start, from the run's start
    double cpuMs = 0;
    QString what, part;
    double partMs = 0;
};

struct TRun {
    bool done = false;
    qint64 startNs = 0;
    qint64 endNs = 0;
    double longestPauseMs = 0;  // the longest stretch in which the window's thread did not come back
    double cpuMs = 0;           // CPU time of the window's thread from the action to the end
    double longestPieceMs = 0;  // CPU of the longest single piece of work its event loop ran
    QString longestPiece;       // what that piece was delivered to, and its heaviest part
    // With VANTOREL_MEASURE_PIECES=1: every piece over 1 ms, and every pause over 4 ms as its
    // start and length, both from the run's start.
    std::vector<TPiece> pieces;
    std::vector<std::pair<double, double>> pauses;
    std::map<QString, double> paintMs;  // CPU of the paint events by widget, with the listing
    double Ms() const { return MsBetween(startNs, endNs); }
};

// The pieces of work an event loop of the window's thread runs one after another (each event it
// delivers, with all that runs inside it), timed by the thread's CPU clock: the longest one holds
// the thread for that long however busy the machine is, while a pause also counts the time the
// machine gave to others.
struct TPieceClock {
    int level = -1;  // the loop level whose deliveries count; -1: none
    int depth = 0;   // deliveries under way at that level
    double longestMs = 0;
    QString longest;
    // Inside the piece under way, and the longest one: its heaviest event sent on at once.
    double partMs = 0, longestPartMs = 0;
    QString part, longestPart;
    bool listing = false;
    qint64 startNs = 0;
    std::vector<TPiece> listed;
    std::map<QString, double> paintMs;
};

bool ListingPieces()
{
    return qEnvironmentVariableIntValue("VANTOREL_MEASURE_PIECES") == 1;
}

TPieceClock &PieceClock()
{
    static TPieceClock clock;
    return clock;
}

// Runs `action` on the window's thread from an event loop, then waits until `done` holds. A
// precise 2 ms timer checks it; the gaps between its checks are the window thread's pauses.
TRun RunUntil(const std::function<void()> &action, const std::function<bool()> &done, int timeoutMs)
{
    TRun run;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(2);
    qint64 last = 0;
    double cpuAtStart = 0;
    auto check = [&] {
        const qint64 now = NowNs();
        const double pause = MsBetween(last, now);
        run.longestPauseMs = std::max(run.longestPauseMs, pause);
        if (PieceClock().listing && pause > 4) run.pauses.emplace_back(MsBetween(run.startNs, last), pause);
        last = now;
        if (run.done || !done()) return;
        run.done = true;
        run.endNs = now;
        run.cpuMs = ThreadCpuMs() - cpuAtStart;
        loop.quit();
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    TPieceClock &pieces = PieceClock();
    pieces = TPieceClock{};
    pieces.level = QThread::currentThread()->loopLevel() + 1;
    pieces.listing = ListingPieces();
    QTimer::singleShot(0, &loop, [&] {
        cpuAtStart = ThreadCpuMs();
        run.startNs = last = pieces.startNs = NowNs();
        if (action) action();
        tick.start();
        limit.start(timeoutMs);
        check();
    });
    loop.exec();
    if (!run.done) {
        run.endNs = NowNs();
        run.cpuMs = ThreadCpuMs() - cpuAtStart;
    }
    run.longestPieceMs = pieces.longestMs;
    run.longestPiece = QStringLiteral("%1; of it %2 ms: %3")
                           .arg(pieces.longest)
                           .arg(pieces.longestPartMs, 0, 'f', 1)
                           .arg(pieces.longestPart.isEmpty() ? QStringLiteral("nothing sent on") : pieces.longestPart);
    run.pieces = std::move(pieces.listed);
    run.paintMs = std::move(pieces.paintMs);
    pieces = TPieceClock{};
    return run;
}

// With VANTOREL_MEASURE_PIECES=1, the pieces and pauses of `run` in the order they began.
void PrintPieces(const QString &what, const TRun &run)
{
    if (!ListingPieces()) return;
    Note(QStringLiteral("pieces of work over 1 ms and pauses over 4 ms in %1 (ms from its start):").arg(what));
    size_t p = 0;
    for (const TPiece &piece : run.pieces) {
        for (; p < run.pauses.size() && run.pauses[p].first <= piece.atMs; ++p)
            Note(QStringLiteral("  %1 pause %2").arg(run.pauses[p].first, 7, 'f', 1).arg(Ms(run.pauses[p].second)));
        Note(QStringLiteral("  %1   piece %2 CPU: %3; of it %4: %5")
                 .arg(piece.atMs, 7, 'f', 1)
                 .arg(Ms(piece.cpuMs), piece.what, Ms(piece.partMs),
                      piece.part.isEmpty() ? QStringLiteral("nothing sent on") : piece.part));
    }
    for (; p < run.pauses.size(); ++p)
        Note(QStringLiteral("  %1 pause %2").arg(run.pauses[p].first, 7, 'f', 1).arg(Ms(run.pauses[p].second)));
    // What the widgets' own painting costs of it; the rest of a paint is the window's machinery.
    std::vector<std::pair<double, QString>> paints;
    double total = 0;
    for (const auto &[widget, ms] : run.paintMs) {
        paints.emplace_back(ms, widget);
        total += ms;
    }
    std::sort(paints.rbegin(), paints.rend());
    QStringList heaviest;
    for (std::size_t i = 0; i < paints.size() && i < 5; ++i) heaviest << QStringLiteral("%1 %2").arg(paints[i].second, Ms(paints[i].first));
    Note(QStringLiteral("  the widgets' paint events: %1 CPU in all; the heaviest: %2").arg(Ms(total), heaviest.join(QStringLiteral(", "))));
}

bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    return RunUntil({}, done, timeoutMs).done;
}

// Lets the program run on its own for a while, nothing checked.
void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Done once `look` has not changed for `quietMs`; `changedNs` then holds its last change. A wait
// on it ends quietMs after the work did: the figure is `changedNs`.
struct TSettled {
    std::function<QString()> look;
    int quietMs = 1500;
    QString last;
    qint64 changedNs = 0;
    int changes = 0;  // after the first look
    bool Check()
    {
        const qint64 now = NowNs();
        const QString seen = look();
        if (changedNs == 0 || seen != last) {
            if (changedNs != 0) ++changes;
            last = seen;
            changedNs = now;
        }
        return MsBetween(changedNs, now) >= quietMs;
    }
};

// --- the program's controls, found by their names ----------------------------------------------

template <typename T>
T *Control(QObject *root, const char *name)
{
    T *control = root ? root->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!control) Note(QStringLiteral("control %1 not found").arg(QLatin1String(name)));
    return control;
}

void ClickTab(QTabWidget *tabs, QWidget *page)
{
    const int index = tabs->indexOf(page);
    if (index < 0) return;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

bool ShowsValue(const QLabel *label)
{
    static const QRegularExpression value(QStringLiteral("^-?\\d"));
    return label && value.match(label->text()).hasMatch();
}

// What a page shows: its texts, choices and switches, and the points of its charts.
QString PageLook(QWidget *page, bool withLabels)
{
    QString look;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (withLabels) look += label->text();
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            look += edit->text();
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            look += QStringLiteral("%1/%2/%3").arg(combo->count()).arg(combo->currentIndex()).arg(combo->currentText());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            look += QLatin1Char(button->isChecked() ? '1' : '0');
        } else if (auto *view = qobject_cast<QChartView *>(w)) {
            for (QAbstractSeries *series : view->chart()->series()) {
                double sum = 0;
                qsizetype count = 0;
                if (auto *xy = qobject_cast<QXYSeries *>(series)) {
                    for (const QPointF &p : xy->points()) sum += p.x() + 7 * p.y();
                    count = xy->count();
                } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(series)) {
                    for (const QBarSet *set : bars->barSets()) {
                        for (qsizetype i = 0; i < set->count(); ++i) sum += set->at(i);
                        count += set->count();
                    }
                }
                look += QStringLiteral("[%1:%2]").arg(count).arg(sum, 0, 'g', 12);
            }
        }
        look += QChar(0x1f);
    }
    return look;
}

// Timers of the program at an animation's rate that run now, by name.
QStringList RunningAnimationTimers(TAppWindows &windows)
{
    QList<QObject *> roots{windows.DM};
    for (QWidget *window : QApplication::topLevelWidgets()) roots << window;
    QStringList names;
    for (QObject *root : roots) {
        if (!root) continue;
        for (const QTimer *timer : root->findChildren<QTimer *>()) {
            if (!timer->isActive() || timer->isSingleShot() || timer->interval() > 50) continue;
            names << (timer->objectName().isEmpty() ? QStringLiteral("a %1 ms timer").arg(timer->interval())
                                                    : timer->objectName());
        }
    }
    return names;
}

// --- the server, as its administrator sees it ----------------------------------------------------

struct TLogged {
    QString command;  // Connect, Query, Prepare, Execute, Close stmt, Quit...
    QString text;
    qlonglong connection = 0;  // the server's id of the connection that sent it
};

bool IsStatement(const TLogged &l)
{
    return l.command == QLatin1String("Query") || l.command == QLatin1String("Execute");
}

bool Mentions(const TLogged &l, const char *table)
{
    return l.text.contains(QLatin1String(table), Qt::CaseInsensitive);
}

// The first table of the program's schema that a statement reads or writes; empty for none.
QString TableOf(const TLogged &l)
{
    static const QRegularExpression table(QStringLiteral("\\b(?:FROM|UPDATE|INTO)\\s+`?((?:vt|re)_\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return table.match(l.text).captured(1);
}

bool UsesTable(const TLogged &l)
{
    return !TableOf(l).isEmpty();
}

// Commands the server answers: every one but closing a statement and quitting.
bool Answered(const TLogged &l)
{
    return l.command != QLatin1String("Close stmt") && l.command != QLatin1String("Quit");
}

// A connection of the tests' administrator (VANTOREL_TEST_DB_*), under the given name.
bool OpenAsAdministrator(QSqlDatabase &db, const QString &name)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(qEnvironmentVariable("VANTOREL_TEST_DB_HOST", QStringLiteral("127.0.0.1")));
    db.setPort(qEnvironmentVariableIntValue("VANTOREL_TEST_DB_PORT"));
    db.setUserName(qEnvironmentVariable("VANTOREL_TEST_DB_USER", QStringLiteral("root")));
    db.setPassword(qEnvironmentVariable("VANTOREL_TEST_DB_PASSWORD"));
    return db.open();
}

class TServerAdmin {
public:
    bool Open()
    {
        if (!OpenAsAdministrator(db_, QStringLiteral("measure-admin"))) {
            std::fprintf(stderr, "measure_program: no administrator connection (VANTOREL_TEST_DB_*)\n");
            return false;
        }
        // The general log as a table: each statement with its command and the account that sent it.
        return Exec("SET GLOBAL log_output = 'TABLE'") && Exec("SET GLOBAL general_log = 1")
               && Exec("TRUNCATE TABLE mysql.general_log");
    }
    qlonglong Connections()
    {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Connections'")) || !q.next()) return -1;
        return q.value(1).toLongLong();
    }
    // Marks in the general log are named by the code here, from letters, digits and dashes.
    void Mark(const QString &name) { Exec(QStringLiteral("SELECT 'measure-mark %1'").arg(name)); }
    // What the program's account sent between two marks, in order.
    QList<TLogged> Between(const QString &from, const QString &to)
    {
        const QString fromText = QStringLiteral("SELECT 'measure-mark %1'").arg(from);
        const QString toText = QStringLiteral("SELECT 'measure-mark %1'").arg(to);
        // A connect is logged before its session has a user: "[user] @ host", later "user[user] @ host".
        const QString user = TAppConfig::Current().database.user;
        const QString session = user + QLatin1Char('['), connecting = QLatin1Char('[') + user + QLatin1Char(']');
        QList<TLogged> rows;
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("SELECT command_type, user_host, argument, thread_id FROM mysql.general_log"))) return rows;
        bool inside = false;
        while (q.next()) {
            const QString text = QString::fromUtf8(q.value(2).toByteArray());
            if (text == fromText) inside = true;
            else if (text == toText && inside) break;
            else if (inside && (q.value(1).toString().startsWith(session) || q.value(1).toString().startsWith(connecting)))
                rows.append({q.value(0).toString(), text, q.value(3).toLongLong()});
        }
        return rows;
    }

private:
    bool Exec(const QString &sql)
    {
        QSqlQuery q(db_);
        return q.exec(sql);
    }
    bool Exec(const char *sql) { return Exec(QString::fromLatin1(sql)); }

    QSqlDatabase db_;
};

// The floor of a set of statements: run one after another on one connection of the program's
// account. Median of five runs, each on a connection of its own.
struct TFloor {
    double connectMs = 0;
    double statementsMs = 0;
};

TFloor StatementsFloor(const QList<TLogged> &statements, const TDatabaseConfig &database)
{
    // Only reads are run again: the floor must not change what the program finds.
    QList<TLogged> reads;
    for (const TLogged &s : statements) {
        if (s.text.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) reads.append(s);
    }
    std::vector<double> connect, run;
    for (int round = 0; round < 5; ++round) {
        ScopedConnection connection(database);
        qint64 t = NowNs();
        if (!connection.Open()) break;
        connect.push_back(MsBetween(t, NowNs()));
        t = NowNs();
        for (const TLogged &s : reads) connection.Run(s.text);
        run.push_back(MsBetween(t, NowNs()));
    }
    return {Median(connect), Median(run)};
}

// --- the windows ------------------------------------------------------------------------------------

// Calls `painted` once, right after the first paint of a widget that `matches` has been drawn
// and shown: of a window by its name (it may not exist yet), or of a page.
class TFirstPaint : public QObject {
public:
    TFirstPaint(std::function<bool(QWidget *)> matches, std::function<void()> painted)
        : matches_(std::move(matches)), painted_(std::move(painted))
    {
        qApp->installEventFilter(this);
    }
    TFirstPaint(const QString &windowName, std::function<void()> painted)
        : TFirstPaint([windowName](QWidget *w) { return w->window()->objectName() == windowName; }, std::move(painted))
    {
    }
    TFirstPaint(QWidget *page, std::function<void()> painted)
        : TFirstPaint([page](QWidget *w) { return w == page || page->isAncestorOf(w); }, std::move(painted))
    {
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            auto *widget = qobject_cast<QWidget *>(object);
            if (widget && matches_(widget)) {
                seen_ = true;
                qApp->removeEventFilter(this);
                // The rest of the window is painted and flushed before the event loop runs this.
                QTimer::singleShot(0, this, painted_);
            }
        }
        return false;
    }

private:
    std::function<bool(QWidget *)> matches_;
    std::function<void()> painted_;
    bool seen_ = false;
};

// Counts the events of a type an object receives while it exists.
class TEventCount : public QObject {
public:
    TEventCount(QObject *watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// The window's thread's painting: the CPU it spends on the updates of its windows (paint and
// flush), and the region of one window that their paints covered, while `on`.
struct TPaintClock {
    bool on = false;
    QWidget *window = nullptr;
    double cpuMs = 0;
    QRegion region;
    bool inside = false;
};

TPaintClock &PaintClock()
{
    static TPaintClock clock;
    return clock;
}

// A timer's interval and owner, which tell it from the others.
QString TimerOwner(const QObject *receiver)
{
    const auto *timer = qobject_cast<const QTimer *>(receiver);
    if (!timer) return {};
    const QObject *owner = timer->parent();
    return QStringLiteral(" (%1 ms, of %2 %3)")
        .arg(timer->interval())
        .arg(QLatin1String(owner ? owner->metaObject()->className() : "nothing"), owner ? owner->objectName() : QString());
}

// The program's application object with the paint clock in its event delivery.
class TMeasuredApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        TPieceClock &pieces = PieceClock();
        if (pieces.level < 0 || pieces.depth > 1 || QThread::currentThread() != thread()
            || QThread::currentThread()->loopLevel() != pieces.level)
            return Deliver(receiver, event);
        // Named before the delivery, which may delete the receiver.
        const QString what = QStringLiteral("event %1 to %2 %3")
                                 .arg(int(event->type()))
                                 .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName())
                             + TimerOwner(receiver);
        const bool part = pieces.depth == 1;
        if (!part) {
            pieces.partMs = 0;
            pieces.part.clear();
        }
        ++pieces.depth;
        const double atMs = pieces.startNs ? MsBetween(pieces.startNs, NowNs()) : 0;
        const double start = ThreadCpuMs();
        const bool handled = Deliver(receiver, event);
        const double ms = ThreadCpuMs() - start;
        --pieces.depth;
        if (part) {
            if (ms > pieces.partMs) {
                pieces.partMs = ms;
                pieces.part = what;
            }
            return handled;
        }
        if (pieces.listing && ms > 1) pieces.listed.push_back({atMs, ms, what, pieces.part, pieces.partMs});
        if (ms > pieces.longestMs) {
            pieces.longestMs = ms;
            pieces.longest = what;
            pieces.longestPartMs = pieces.partMs;
            pieces.longestPart = pieces.part;
        }
        return handled;
    }

private:
    // With the listing, a paint event's CPU goes to its widget's sum.
    bool Deliver(QObject *receiver, QEvent *event)
    {
        TPieceClock &pieces = PieceClock();
        if (!pieces.listing || event->type() != QEvent::Paint) return DeliverToPaintClock(receiver, event);
        const QString widget = QStringLiteral("%1 %2").arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName());
        const double start = ThreadCpuMs();
        const bool handled = DeliverToPaintClock(receiver, event);
        pieces.paintMs[widget] += ThreadCpuMs() - start;
        return handled;
    }

    bool DeliverToPaintClock(QObject *receiver, QEvent *event)
    {
        TPaintClock &clock = PaintClock();
        if (!clock.on) return QApplication::notify(receiver, event);
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(receiver);
            if (widget && clock.window && widget->window() == clock.window)
                clock.region += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(clock.window, QPoint()));
        }
        if (event->type() != QEvent::UpdateRequest || clock.inside) return QApplication::notify(receiver, event);
        clock.inside = true;
        const double start = ThreadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        clock.cpuMs += ThreadCpuMs() - start;
        clock.inside = false;
        return handled;
    }
};

void PrintPainted()
{
    std::printf("painted-ms %.2f\n", MsSinceLaunch());
    std::fflush(stdout);
}

int RunBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("bare"));
    window.resize(392, 660);
    TFirstPaint painted(QStringLiteral("bare"), [] {
        PrintPainted();
        QCoreApplication::quit();
    });
    window.show();
    return app.exec();
}

// Runs the program as its entry does, with `drive` on the window's thread once the event loop
// runs; the program then ends as its entry ends it. `before` runs once the application object
// exists, before the program's start.
int RunProgram(int argc, char **argv, const std::function<bool()> &before,
               const std::function<void(TAppWindows &)> &drive)
{
    TMeasuredApplication app(argc, argv);
    if (before && !before()) return 1;
    PrepareApplication();
    std::unique_ptr<TAppWindows> windows = OpenProgramWindows();
    // The login window takes a login once the other windows exist.
    auto run = [&] {
        drive(*windows);
        if (QWidget *main = windows->MainForm()) main->close();
        QCoreApplication::quit();
    };
    if (windows->Complete()) QTimer::singleShot(0, run);
    else QObject::connect(windows.get(), &TAppWindows::Completed, windows.get(), [&] { QTimer::singleShot(0, run); });
    const int status = app.exec();
    if (EndRun(std::move(windows)) == TRunEnd::ReadsLeft) std::quick_exit(status);
    return status;
}

int RunStart(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Watching from before the windows exist: the login window may paint as soon as it is shown.
    TFirstPaint painted(QStringLiteral("FormLogin"), [] {
        PrintPainted();
        QCoreApplication::quit();
    });
    PrepareApplication();
    std::unique_ptr<TAppWindows> windows = OpenProgramWindows();
    const int status = app.exec();
    if (EndRun(std::move(windows)) == TRunEnd::ReadsLeft) std::quick_exit(status);
    return status;
}

struct TProgram {
    TAppWindows &windows;
    QWidget *login = nullptr;
    TForm1 *main = nullptr;
    QTabWidget *tabs = nullptr;
    QLabel *info = nullptr;
    std::array<QLabel *, 3> power{};
    TFormLogin *loginWindow = nullptr;

    explicit TProgram(TAppWindows &w) : windows(w), login(w.FormLogin), main(w.Form1), loginWindow(w.FormLogin)
    {
        tabs = Control<QTabWidget>(main, "TabControl1");
        info = Control<QLabel>(main, "Info_Label");
        power = {Control<QLabel>(main, "LabelVTR1Pow"), Control<QLabel>(main, "LabelVTR2Pow"),
                 Control<QLabel>(main, "LabelVTR3Pow")};
    }
    QWidget *Page(const char *name) const { return Control<QWidget>(main, name); }
    bool Ready() const { return tabs && info && power[0] && power[1] && power[2]; }
    // The login window has read the stored settings and saved passwords and takes a login; the
    // user clicks a moment after it is there (what the program does meanwhile does not count).
    bool WaitForLoginWindow()
    {
        auto *button = Control<QPushButton>(login, "Button1");
        if (!button || !WaitFor([this, button] { return button->isEnabled() && !loginWindow->WaitingForSecrets(); }, 30000))
            return false;
        Idle(1000);
        return true;
    }
    void FillServerLogins()
    {
        for (int n = 2; n <= 3; ++n) {
            if (auto *on = Control<QCheckBox>(login, n == 2 ? "CheckBoxVantore2" : "CheckBoxVantore3")) on->setChecked(true);
        }
        static constexpr const char *kLogin[3] = {"EditULogin", "EditULogin2", "EditULogin3"};
        static constexpr const char *kPassword[3] = {"EditUPassword", "EditUPassword2", "EditUPassword3"};
        for (int i = 0; i < 3; ++i) {
            if (auto *edit = Control<QLineEdit>(login, kLogin[i])) edit->setText(QStringLiteral("demo000%1").arg(i + 1));
            if (auto *edit = Control<QLineEdit>(login, kPassword[i])) edit->setText(QStringLiteral("VantorelDemo%1").arg(i + 1));
        }
    }
    void ClearCards()
    {
        for (QLabel *label : power) label->clear();
    }
    bool AllCardsShowValues() const
    {
        return std::all_of(power.begin(), power.end(), [](const QLabel *l) { return ShowsValue(l); });
    }
    // Clicks Login and waits for live values on the three cards.
    TRun LogIn()
    {
        ClearCards();
        auto *button = Control<QPushButton>(login, "Button1");
        return RunUntil([button] { QTest::mouseClick(button, Qt::LeftButton); }, [this] { return AllCardsShowValues(); },
                        60000);
    }
};

struct TVisit {
    QString name;
    TRun run;
    bool changed = true;  // the page showed something new
    QString status;       // the status text the read left
    // The window thread's CPU from the click to the page's first paint on the screen: the tab
    // change's own work; -1 when the page was not painted.
    double paintedCpuMs = -1;
};

// What a status line shows when a read ended: any text, or (when others write there meanwhile)
// only the read's own.
using TStatusEnd = std::function<bool(const QString &text)>;

// Runs the action of a visit (a click) and waits for what it reads to be on the window: until
// `status`, when given, no longer shows the text the click left in it (and shows what `ended`
// accepts), else until `page` (with its labels, or only its inputs and charts) and the status line
// have settled.
TVisit Visit(TProgram &p, const QString &name, const std::function<void()> &clickAction, QLabel *status, QWidget *page,
             bool withLabels, int quietMs, const TStatusEnd &ended = {})
{
    TVisit visit{name, {}, true, {}};
    double clickedCpu = 0;
    TFirstPaint painted(page, [&] { visit.paintedCpuMs = ThreadCpuMs() - clickedCpu; });
    const auto action = [&] {
        clickedCpu = ThreadCpuMs();
        clickAction();
    };
    if (status) {
        QString loading;
        visit.run = RunUntil(
            [&] {
                action();
                loading = status->text();
            },
            [&] { return status->text() != loading && (!ended || ended(status->text())); }, 60000);
        visit.status = status->text();
        return visit;
    }
    // The first look is taken as the click's own handling ends.
    TSettled settled{[&] { return PageLook(page, withLabels) + p.info->text(); }, quietMs, {}, 0, 0};
    visit.run = RunUntil(action, [&] { return settled.Check(); }, 60000);
    visit.changed = settled.changes > 0;
    visit.run.endNs = settled.changedNs;
    visit.status = p.info->text();
    return visit;
}

// Clicks a page's tab and waits until the page has been painted and the window's thread is back
// in its event loop.
TRun ShowPage(TProgram &p, QWidget *page)
{
    if (!page) return {};
    bool painted = false;
    TFirstPaint paint(page, [&painted] { painted = true; });
    return RunUntil([&] { ClickTab(p.tabs, page); }, [&painted] { return painted; }, 10000);
}

// The AI plan load's own work on the window's thread: from its read's result arriving (the turn of
// the timer that runs the workers' results on the window's thread) to the load's end. Whatever else
// a visit of the plan tab costs (the tab change, layout, painting) is the rest of the visit's CPU.
class TPlanLoadSpan : public QObject {
public:
    explicit TPlanLoadSpan(TRDNDataLoad *load)
    {
        qApp->installEventFilter(this);
        connect(load, &TRDNDataLoad::LoadFinished, this, [this] {
            if (deliveredCpu_ >= 0) loadCpuMs_ = ThreadCpuMs() - deliveredCpu_;
        });
    }
    void Reset()
    {
        deliveredCpu_ = loadCpuMs_ = -1;
    }
    double LoadCpuMs() const { return loadCpuMs_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && watched->objectName() == QLatin1String(kMainThreadCallsTimer))
            deliveredCpu_ = ThreadCpuMs();
        return false;
    }

private:
    double deliveredCpu_ = -1;
    double loadCpuMs_ = -1;
};

// What the program sent the server in a span, its poll's reads of the live values left out.
struct TSent {
    int statements = 0;  // statements on the program's tables
    int chain = 0;       // the most of them one connection sent: those run one after another
    int commands = 0;    // commands the server answered (each a round trip; a connect takes more)
    QString tables;      // statements by table, e.g. "2 vt_parameters, 1 vt_price"
};

TSent Sent(const QList<TLogged> &logged)
{
    TSent sent;
    std::map<QString, int> byTable;
    std::map<qlonglong, int> byConnection;
    for (const TLogged &l : logged) {
        if (Mentions(l, "vt_data")) continue;
        if (Answered(l)) ++sent.commands;
        if (!IsStatement(l) || !UsesTable(l)) continue;
        ++sent.statements;
        ++byTable[TableOf(l)];
        sent.chain = std::max(sent.chain, ++byConnection[l.connection]);
    }
    QStringList parts;
    for (const auto &[name, n] : byTable) parts << QStringLiteral("%1 %2").arg(n).arg(name);
    sent.tables = parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
    return sent;
}

// --- server mode without latency ------------------------------------------------------------------

void DriveServer(TAppWindows &windows, TServerAdmin &admin)
{
    TProgram p(windows);
    if (!p.Ready() || !p.WaitForLoginWindow()) {
        Note(QStringLiteral("the login window did not take a login"));
        return;
    }
    const TDatabaseConfig database = TAppConfig::Current().database;
    ConnectWatch().port.store(database.port);
    const qlonglong connectionsBefore = admin.Connections();
    admin.Mark(QStringLiteral("login"));
    p.FillServerLogins();
    const TRun login = p.LogIn();
    admin.Mark(QStringLiteral("values"));
    if (!login.done) {
        Note(QStringLiteral("no live values on the three cards within 60 s; status line: ") + p.info->text());
        return;
    }
    // What follows the first values while the start-up reads end.
    const TRun after = RunUntil({}, [] { return false; }, 3000);

    // The data tab's first visit, up to its page painted, and a second one after the charts tab.
    QWidget *dataPage = p.Page("TabItemData");
    TRun dataFirst, dataSecond;
    if (dataPage) {
        dataFirst = ShowPage(p, dataPage);
        Idle(500);
        ShowPage(p, p.Page("TabItem1"));
        Idle(500);
        dataSecond = ShowPage(p, dataPage);
        Idle(500);
        ShowPage(p, p.Page("TabItem1"));
        Idle(500);
    }

    // A visit of every tab, as a user makes it.
    struct TTab {
        const char *page;
        const char *status;  // the label the tab's read replaces, if any
        bool withLabels;
    };
    const TTab tour[] = {{"TabItemData", nullptr, false}, {"TabItem4", nullptr, false}, {"TabItem5", "Info_Label", false},
                         {"TabItemRDN", "AIDataStatus", false}, {"TabItem1", nullptr, true}};
    std::vector<TVisit> visits;
    QStringList animationOff;
    TVisit planFirst;
    auto *planLoad = p.main->findChild<TRDNDataLoad *>();
    if (!planLoad) Note(QStringLiteral("the AI plan's load not found"));
    std::optional<TPlanLoadSpan> planSpan;
    if (planLoad) planSpan.emplace(planLoad);
    double planFirstLoadCpu = -1;
    for (const TTab &tab : tour) {
        QWidget *page = p.Page(tab.page);
        if (!page) continue;
        QLabel *status = tab.status ? Control<QLabel>(p.main, tab.status) : nullptr;
        const QString caption = p.tabs->tabText(p.tabs->indexOf(page));
        if (planSpan) planSpan->Reset();
        TVisit v = Visit(p, caption, [&] { ClickTab(p.tabs, page); }, status, page, tab.withLabels, 1500);
        if (status) Idle(1000);  // what the read starts after its status
        if (page != p.Page("TabItemData")) {
            const QStringList running = RunningAnimationTimers(windows);
            if (!running.isEmpty())
                animationOff << QStringLiteral("%1 (%2)").arg(caption, running.join(QStringLiteral(", ")));
        }
        if (QLatin1String(tab.page) == QLatin1String("TabItemRDN")) {
            planFirst = v;
            if (planSpan) planFirstLoadCpu = planSpan->LoadCpuMs();
        }
        visits.push_back(v);
    }
    Idle(1000);
    admin.Mark(QStringLiteral("tour"));
    const qlonglong connectionsAfter = admin.Connections();
    ConnectWatch().port.store(0);

    // The AI plan loaded again: the data tab, then the plan tab, three times.
    std::vector<double> planCpu, planPause, planLoadCpu, planRestCpu, planPainted;
    QWidget *planPage = p.Page("TabItemRDN");
    auto *planStatus = Control<QLabel>(p.main, "AIDataStatus");
    admin.Mark(QStringLiteral("plan"));
    for (int round = 0; round < 3 && dataPage && planPage && planStatus; ++round) {
        Visit(p, QStringLiteral("data"), [&] { ClickTab(p.tabs, dataPage); }, nullptr, dataPage, false, 500);
        if (planSpan) planSpan->Reset();
        const TVisit v = Visit(p, QStringLiteral("plan"), [&] { ClickTab(p.tabs, planPage); }, planStatus, planPage, false, 0);
        planCpu.push_back(v.run.cpuMs);
        if (v.paintedCpuMs >= 0) planPainted.push_back(v.paintedCpuMs);
        if (planSpan && planSpan->LoadCpuMs() >= 0) {
            planLoadCpu.push_back(planSpan->LoadCpuMs());
            planRestCpu.push_back(v.run.cpuMs - planSpan->LoadCpuMs());
        }
        planPause.push_back(v.run.longestPauseMs);
        Idle(500);
    }
    admin.Mark(QStringLiteral("plan-end"));
    planSpan.reset();

    // The painting floor of the login: the main window hidden on its data tab and shown again,
    // nothing read; its show puts the charts tab in front, as at login. Its caches are warm, so
    // the first show costs somewhat more.
    TRun shownAgain;
    if (dataPage) {
        ClickTab(p.tabs, dataPage);
        Idle(500);
        p.main->hide();
        Idle(200);
        bool painted = false;
        TFirstPaint paint(p.main->objectName(), [&painted] { painted = true; });
        shownAgain = RunUntil([&] { p.main->show(); }, [&painted] { return painted; }, 10000);
    }

    // --- figures ---
    const QList<TLogged> loginLogged = admin.Between(QStringLiteral("login"), QStringLiteral("values"));
    QList<TLogged> needed;
    for (const TLogged &l : loginLogged) {
        if (IsStatement(l) && (Mentions(l, "vt_customers") || Mentions(l, "vt_data") || l.text.trimmed() == QLatin1String("SELECT 1")))
            needed.append(l);
    }
    const TFloor loginFloor = StatementsFloor(needed, database);
    const double floorMs = loginFloor.connectMs + loginFloor.statementsMs;
    Figure(QStringLiteral("Login click -> live values of 3 accounts on the cards, styled"), Ms(login.Ms()),
           QStringLiteral("the same %1 statements on one open connection + one connect: %2 (%3 without the connect)")
               .arg(needed.size()).arg(Ms(floorMs), Ms(loginFloor.statementsMs)),
           login.Ms() / floorMs, QStringLiteral("within 5x"));
    const double loginPause = std::max(login.longestPauseMs, after.longestPauseMs);
    Figure(QStringLiteral("The window thread's longest pause in that login, from the click to 3 s after the values"),
           Ms(loginPause), QStringLiteral("a frame: 16.7 ms"), loginPause / 16.7,
           QStringLiteral("under 33 ms quiet, under 50 ms at load 10"));
    Note(QStringLiteral("window thread's CPU from the click to the values: %1; its longest pause until the values: %2, "
                        "in the 3 s after: %3")
             .arg(Ms(login.cpuMs), Ms(login.longestPauseMs), Ms(after.longestPauseMs)));
    PrintPieces(QStringLiteral("the login, from the click to the values"), login);
    PrintPieces(QStringLiteral("the 3 s after the values"), after);
    PrintPieces(QStringLiteral("the data tab's first visit"), dataFirst);
    PrintPieces(QStringLiteral("the data tab's second visit"), dataSecond);
    const TRun &longer = login.longestPieceMs >= after.longestPieceMs ? login : after;
    Note(QStringLiteral("its longest single piece of work, in CPU time whatever else the machine runs: %1 (%2)")
             .arg(Ms(longer.longestPieceMs), longer.longestPiece));
    if (dataFirst.done) {
        Figure(QStringLiteral("The data tab's first visit: click -> its page painted, the window thread's work (its "
                              "longest pause)"),
               QStringLiteral("%1 (%2)").arg(Ms(dataFirst.cpuMs), Ms(dataFirst.longestPauseMs)),
               QStringLiteral("a frame: 16.7 ms; the second visit: %1 (%2)")
                   .arg(Ms(dataSecond.cpuMs), Ms(dataSecond.longestPauseMs)),
               dataFirst.cpuMs / 16.7, QStringLiteral("under a frame"));
        Note(QStringLiteral("the first visit's longest single piece of work: %1 (%2); the second's: %3")
                 .arg(Ms(dataFirst.longestPieceMs), dataFirst.longestPiece, Ms(dataSecond.longestPieceMs)));
    }
    if (shownAgain.done)
        Note(QStringLiteral("second floor, the painting: the main window hidden on its data tab and shown again (on the "
                            "charts tab, as at login), nothing read, until painted: %1, window thread's CPU %2, longest pause %3")
                 .arg(Ms(shownAgain.Ms()), Ms(shownAgain.cpuMs), Ms(shownAgain.longestPauseMs)));
    int answered = 0;
    for (const TLogged &l : loginLogged) answered += Answered(l) ? 1 : 0;
    Note(QStringLiteral("commands the server answered meanwhile: %1 (connects, prepares, session settings and the other "
                        "start-up reads included)").arg(answered));

    std::map<QByteArray, std::pair<std::set<pid_t>, int>> byThread;
    {
        QMutexLocker lock(&ConnectWatch().mutex);
        for (const auto &[tid, name] : ConnectWatch().connects) {
            byThread[name].first.insert(tid);
            ++byThread[name].second;
        }
    }
    int threads = 0, connects = 0;
    QStringList kinds;
    for (const auto &[name, seen] : byThread) {
        threads += int(seen.first.size());
        connects += seen.second;
        kinds << QStringLiteral("%1 \"%2\" thread(s): %3 connects").arg(seen.first.size()).arg(QString::fromUtf8(name)).arg(seen.second);
    }
    const qlonglong serverConnections = connectionsAfter - connectionsBefore;
    Figure(QStringLiteral("Connections opened by the login and a visit of every tab (server's Connections)"),
           QString::number(serverConnections),
           QStringLiteral("threads that ran reads, one connection each: %1").arg(threads),
           threads > 0 ? double(serverConnections) / threads : 0, QStringLiteral("one per thread (1x)"));
    Note(QStringLiteral("connects seen in the program: %1; by thread: %2").arg(connects).arg(kinds.join(QStringLiteral("; "))));
    QStringList visitNotes;
    for (const TVisit &v : visits)
        visitNotes << QStringLiteral("%1 %2 (longest pause %3)")
                          .arg(v.name, v.changed ? Ms(v.run.Ms()) : QStringLiteral("nothing new shown"), Ms(v.run.longestPauseMs));
    Note(QStringLiteral("tab visits, click -> read on the window: ") + visitNotes.join(QStringLiteral(", ")));
    for (const TVisit &v : visits) PrintPieces(QStringLiteral("the visit of the %1 tab in the tour").arg(v.name), v.run);
    // Each tab change's own work: from the click to its page on the screen. What the page reads
    // comes after, in pieces of its own.
    const auto tabChange = [](const QString &what, double workMs) {
        Figure(QStringLiteral("Tab change to %1: click -> page painted, the window thread's work").arg(what),
               workMs >= 0 ? Ms(workMs) : QStringLiteral("not painted"), QStringLiteral("a frame: 16.7 ms"),
               workMs > 0 ? workMs / 16.7 : 0, QStringLiteral("within two frames (33 ms)"));
    };
    if (dataFirst.done) tabChange(QStringLiteral("the data tab, first visit"), dataFirst.cpuMs);
    if (dataSecond.done) tabChange(QStringLiteral("the data tab, second visit"), dataSecond.cpuMs);
    for (const TVisit &v : visits) {
        const bool charts = v.name == p.tabs->tabText(p.tabs->indexOf(p.Page("TabItem1")));
        const QString what = charts ? QStringLiteral("the %1 tab, back to the wide window (370 -> 1105 px)").arg(v.name)
                                    : QStringLiteral("the %1 tab, first visit").arg(v.name);
        if (v.name != p.tabs->tabText(p.tabs->indexOf(p.Page("TabItemData")))) tabChange(what, v.paintedCpuMs);
    }
    if (!planPainted.empty())
        tabChange(QStringLiteral("the AI plan tab, later visits (median of %1)").arg(planPainted.size()), Median(planPainted));

    QList<TLogged> planStatements;
    for (const TLogged &l : admin.Between(QStringLiteral("plan"), QStringLiteral("plan-end"))) {
        if (IsStatement(l) && UsesTable(l) && !Mentions(l, "vt_data")) planStatements.append(l);
    }
    const double planRead = planStatements.isEmpty() ? 0 : StatementsFloor(planStatements, database).statementsMs / 3;
    const auto pair = [](double first, const std::vector<double> &then) {
        return QStringLiteral("%1 / %2").arg(first >= 0 ? Ms(first) : QStringLiteral("-"),
                                            then.empty() ? QStringLiteral("-") : Ms(Median(then)));
    };
    Figure(QStringLiteral("AI plan load: its own work on the window's thread, from its read's result to the status text "
                          "(first visit / then, median of 3)"),
           pair(planFirstLoadCpu, planLoadCpu),
           QStringLiteral("a frame: 16.7 ms (its read on an open connection: %1)").arg(Ms(planRead)),
           planLoadCpu.empty() ? 0 : Median(planLoadCpu) / 16.7, QStringLiteral("under 8 ms"));
    Figure(QStringLiteral("AI plan tab: the tab change, layout and painting on the window's thread, the rest of the "
                          "click -> status text (first visit / then, median of 3)"),
           pair(planFirstLoadCpu >= 0 ? planFirst.run.cpuMs - planFirstLoadCpu : -1, planRestCpu),
           QStringLiteral("a frame: 16.7 ms"), planRestCpu.empty() ? 0 : Median(planRestCpu) / 16.7, QStringLiteral("-"));
    Figure(QStringLiteral("AI plan tab: the whole click -> status text, CPU of the window's thread (first visit / then, "
                          "median of 3)"),
           pair(planFirst.run.cpuMs, planCpu), QStringLiteral("a frame: 16.7 ms"), Median(planCpu) / 16.7,
           QStringLiteral("-"));
    Note(QStringLiteral("the window thread's longest pause in a plan load: first %1, then %2")
             .arg(Ms(planFirst.run.longestPauseMs), Ms(Median(planPause))));

    // The animation with every line moving (the simulator's fixed flows): the data tab shown, in
    // turns with the charts tab under the same polling; the program's CPU and the display server's,
    // each read from its own process; and whether it runs on the other tabs.
    const int seconds = qEnvironmentVariableIsSet("VANTOREL_MEASURE_CPU_SECONDS")
                            ? qEnvironmentVariableIntValue("VANTOREL_MEASURE_CPU_SECONDS") : 20;
    struct TCpu {
        double program = 0;  // ms per second
        double display = 0;
        double Both() const { return program + display; }
    };
    auto cpuPerSecond = [](int ms) {
        const double program = ProcessCpuMs(), display = DisplayServerCpuMs();
        Idle(ms);
        return TCpu{(ProcessCpuMs() - program) * 1000 / ms, (DisplayServerCpuMs() - display) * 1000 / ms};
    };
    QTimer *anim = windows.DM ? windows.DM->findChild<QTimer *>(QStringLiteral("TimerAnim")) : nullptr;
    QWidget *chartsPage = p.Page("TabItem1");
    TDataTab *dataTab = p.main->DataTab();
    if (dataPage && chartsPage && anim) {
        const std::array<TFlowBox *, 4> lines{dataTab->SkFlowPV, dataTab->SkFlowOut, dataTab->SkFlowGrid, dataTab->SkFlowBat};
        std::vector<TCpu> data, charts, pixel;
        std::vector<double> frames, qtPaints, paired;
        // The data tab with the animation running, in turns of two seconds with a frame's floor
        // there, where the display takes pixels straight: one pixel of the diagram sent to it at the
        // animation's rate, the animation stopped meanwhile. Animation, floor, floor, animation...,
        // so that both see the same state of a machine others share. Each part's CPU over its turns,
        // and of each pair of turns the animation's over the floor's; without a display that takes
        // pixels straight, the animation alone.
        constexpr int kTurnMs = 2000;
        auto dataBesideFloor = [&](std::vector<double> &ratios) -> std::pair<TCpu, std::optional<TCpu>> {
            TDirectPixels direct(dataTab->FlowArea);
            if (!direct.Ready()) return {cpuPerSecond(seconds * 1000), std::nullopt};
            const QImage shown = dataTab->FlowArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QTimer frame;
            QObject::connect(&frame, &QTimer::timeout, &frame, [&] {
                if (!direct.Ready()) return;
                direct.Put(shown, QRect(0, 0, 1, 1));
                direct.Flush();
            });
            const int pairs = std::max(1, seconds * 1000 / kTurnMs);
            TCpu animation, floor;
            for (int pair = 0; pair < pairs; ++pair) {
                std::array<TCpu, 2> turn;  // the animation's, the floor's
                for (int half = 0; half < 2; ++half) {
                    if ((half == 0) == (pair % 2 == 0)) {
                        turn[0] = cpuPerSecond(kTurnMs);
                    } else {
                        anim->stop();
                        frame.setInterval(anim->interval());
                        frame.start();
                        turn[1] = cpuPerSecond(kTurnMs);
                        frame.stop();
                        anim->start();
                    }
                }
                animation.program += turn[0].program / pairs;
                animation.display += turn[0].display / pairs;
                floor.program += turn[1].program / pairs;
                floor.display += turn[1].display / pairs;
                if (turn[1].Both() > 0) ratios.push_back(turn[0].Both() / turn[1].Both());
            }
            return {animation, floor};
        };
        int dataWidth = 0;
        QStringList still;
        // The window shown again above ends its show sequence on the charts tab first, and is
        // the active one again as the user finds it (the lines move only in the active program).
        Idle(2000);
        p.main->activateWindow();
        WaitFor([&] { return p.main->isActiveWindow(); }, 5000);
        // The steady cost, as a window left open shows it: each line composes its frames once,
        // the first time it stands at each step, and copies them from then on.
        auto composed = [&] {
            int count = 0;
            for (const TFlowBox *line : lines) count += line->PaintCount() - line->CopiedCount();
            return count;
        };
        ShowPage(p, dataPage);
        QElapsedTimer warming;
        warming.start();
        const double warmingCpu = ProcessCpuMs() + DisplayServerCpuMs();
        const int composedBefore = composed();
        for (int before = -1; before != composed() && warming.elapsed() < 60000;) {
            before = composed();
            Idle(2000);
        }
        const double warmed = double(warming.elapsed()) / 1000.0;
        Note(QStringLiteral("before the measurement on the data tab: %1 frames composed for the first time in %2 s, the "
                            "program%3 meanwhile %4 % of a core")
                 .arg(composed() - composedBefore)
                 .arg(warmed, 0, 'f', 1)
                 .arg(DisplayServerPid() > 0 ? QStringLiteral(" and the display server") : QString())
                 .arg((ProcessCpuMs() + DisplayServerCpuMs() - warmingCpu) / warmed / 10, 0, 'f', 2));
        for (int round = 0; round < 3; ++round) {
            ShowPage(p, dataPage);
            Idle(1000);
            if (!anim->isActive()) Note(QStringLiteral("the animation does not run on the data tab"));
            dataWidth = p.main->width();
            const int painted = lines[0]->PaintCount();
            TEventCount areaPaints(dataTab->FlowArea, QEvent::Paint);
            const auto [animation, floor] = dataBesideFloor(paired);
            data.push_back(animation);
            // Over the animation's turns alone where a floor was measured beside it.
            const double animated = floor ? std::max(1, seconds * 1000 / kTurnMs) * kTurnMs / 1000.0 : seconds;
            frames.push_back((lines[0]->PaintCount() - painted) / animated);
            qtPaints.push_back(areaPaints.count / animated);
            if (floor) pixel.push_back(*floor);
            for (TFlowBox *line : lines) {
                if (!line->Line().active && !still.contains(line->objectName())) still << line->objectName();
            }
            ShowPage(p, chartsPage);
            Idle(1000);
            charts.push_back(cpuPerSecond(seconds * 1000));
        }
        auto median = [](const std::vector<TCpu> &cpu, double TCpu::*part) {
            std::vector<double> values;
            for (const TCpu &c : cpu) values.push_back(part ? c.*part : c.Both());
            return Median(values);
        };
        const double dataBoth = median(data, nullptr), chartsBoth = median(charts, nullptr);
        const bool display = DisplayServerPid() > 0;
        const QString what = QStringLiteral("Data tab shown, every line moving, whole program styled: CPU of the program%1 (median of 3 x %2 s)")
                                 .arg(display ? QStringLiteral(" and the display server") : QString())
                                 .arg(seconds);
        // Against a frame's floor where one was measured; without a display that takes pixels
        // straight, against the charts tab under the same polling.
        if (!pixel.empty()) {
            const double floor = median(pixel, nullptr);
            Figure(what, QStringLiteral("%1 % of a core").arg(dataBoth / 10, 0, 'f', 2),
                   QStringLiteral("a frame's floor, one pixel sent to the display at the animation's rate, in turns of %1 s with it: %2 %; "
                                  "the ratio the median of the pairs of turns")
                       .arg(kTurnMs / 1000)
                       .arg(floor / 10, 0, 'f', 2),
                   Median(paired), QStringLiteral("within 1.2x of the floor"));
        } else {
            Figure(what, QStringLiteral("%1 % of a core").arg(dataBoth / 10, 0, 'f', 2),
                   QStringLiteral("the charts tab, the same polling: %1 %").arg(chartsBoth / 10, 0, 'f', 2),
                   chartsBoth > 0 ? dataBoth / chartsBoth : 0, QStringLiteral("below 1 % of a core"));
        }
        auto rounds = [](const std::vector<TCpu> &cpu) {
            QStringList each;
            for (const TCpu &c : cpu) each << QString::number(c.Both() / 10, 'f', 2);
            return each.join(QStringLiteral(", "));
        };
        Note(QStringLiteral("each round, program and display server: the data tab %1 %, one pixel a frame %2 %, the charts tab %3 %")
                 .arg(rounds(data), pixel.empty() ? QStringLiteral("-") : rounds(pixel), rounds(charts)));
        if (!paired.empty()) {
            QStringList each;
            for (double ratio : paired) each << QString::number(ratio, 'f', 2);
            Note(QStringLiteral("the data tab over its floor, each pair of turns: %1").arg(each.join(QLatin1Char(' '))));
        }
        Note(QStringLiteral("the data tab: the program %1 %, the display server %2 %; the charts tab: the program %3 %, the "
                            "display server %4 %%5; the PV line's frames a second %6 (the timer at %7 ms), of them painted "
                            "through Qt %8; window %9x%10 on the data tab; %11")
                 .arg(median(data, &TCpu::program) / 10, 0, 'f', 2)
                 .arg(median(data, &TCpu::display) / 10, 0, 'f', 2)
                 .arg(median(charts, &TCpu::program) / 10, 0, 'f', 2)
                 .arg(median(charts, &TCpu::display) / 10, 0, 'f', 2)
                 .arg(display ? QString() : QStringLiteral(" (no display server watched)"))
                 .arg(Median(frames), 0, 'f', 1)
                 .arg(anim->interval())
                 .arg(Median(qtPaints), 0, 'f', 1)
                 .arg(dataWidth)
                 .arg(dataPage->window()->height())
                 .arg(still.isEmpty() ? QStringLiteral("every line moving")
                                      : QStringLiteral("NOT every line moving: %1 stood still").arg(still.join(QStringLiteral(", ")))));
        ShowPage(p, dataPage);
        Idle(500);
        anim->stop();

        // A poll tick's painting on the data tab, the animation stopped: what the three readings
        // repaint. Floor: the same area painted again with nothing changed.
        auto *poll = windows.DM->findChild<QTimer *>(QStringLiteral("Timer1"));
        TPaintClock &clock = PaintClock();
        std::vector<double> painting;
        QRegion tickRegion;
        if (poll) {
            clock.window = p.main;
            bool counting = false;
            const auto c = QObject::connect(poll, &QTimer::timeout, poll, [&] {
                if (counting) {
                    painting.push_back(clock.cpuMs);
                    tickRegion = clock.region;
                }
                counting = true;
                clock.cpuMs = 0;
                clock.region = QRegion();
            });
            clock.on = true;
            WaitFor([&] { return painting.size() >= 5; }, 30000);
            QObject::disconnect(c);
            clock.on = false;
        }
        std::vector<double> again;
        for (int round = 0; round < 5 && !tickRegion.isEmpty(); ++round) {
            const double start = ThreadCpuMs();
            p.main->repaint(tickRegion);
            again.push_back(ThreadCpuMs() - start);
            Idle(100);
        }
        anim->start();
        Figure(QStringLiteral("Poll tick on the data tab: the window thread's painting of the three readings (median "
                              "of %1)")
                   .arg(painting.size()),
               painting.empty() ? QStringLiteral("none") : Ms(Median(painting)),
               QStringLiteral("the same area painted again, nothing changed: %1").arg(Ms(Median(again))),
               again.empty() || Median(again) <= 0 ? 0 : Median(painting) / Median(again), QStringLiteral("-"));
        qsizetype pixels = 0;
        for (const QRect &r : tickRegion) pixels += qsizetype(r.width()) * r.height();
        Note(QStringLiteral("the last tick painted %1 rectangle(s), %2 pixels, within %3x%4 of the %5x%6 window")
                 .arg(tickRegion.rectCount())
                 .arg(pixels)
                 .arg(tickRegion.boundingRect().width())
                 .arg(tickRegion.boundingRect().height())
                 .arg(p.main->width())
                 .arg(p.main->height()));
    }
    Figure(QStringLiteral("Animation timers running on the other tabs"),
           animationOff.isEmpty() ? QStringLiteral("none") : animationOff.join(QStringLiteral("; ")), QStringLiteral("none"), 0,
           QStringLiteral("none"));
}

// --- the physical floor: the client library alone ------------------------------------------------

// A session as the client library opens it at the least: the character set and the database in
// the handshake (the server's greeting and the authentication), nothing asked after it; each
// statement sent as text, one round trip. What the program's own connections cost beyond it is
// theirs to explain.
class TBareConnection {
public:
    TBareConnection() : mysql_(mysql_init(nullptr)) {}
    ~TBareConnection()
    {
        if (mysql_) mysql_close(mysql_);
    }
    TBareConnection(const TBareConnection &) = delete;
    TBareConnection &operator=(const TBareConnection &) = delete;

    bool Open(const TDatabaseConfig &database)
    {
        if (!mysql_) return false;
        mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const QByteArray host = database.host.toUtf8(), user = database.user.toUtf8(),
                         password = database.password.toUtf8(), name = database.name.toUtf8();
        return mysql_real_connect(mysql_, host.constData(), user.constData(), password.constData(), name.constData(),
                                  unsigned(database.port), nullptr, 0)
               != nullptr;
    }
    // Runs one statement and reads its result.
    bool Run(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(mysql_, text.constData(), static_cast<unsigned long>(text.size())) != 0) return false;
        if (MYSQL_RES *result = mysql_store_result(mysql_)) mysql_free_result(result);
        return mysql_errno(mysql_) == 0;
    }

private:
    MYSQL *mysql_;
};

// The physical floor of a step: the client library's connect, then the step's statements stage
// by stage. A stage waits for the one before; its statements need nothing of each other and run
// side by side, each on a session opened beside the first one, so a stage costs its slowest
// statement. Medians of five rounds, each on a session of its own.
struct TBareFloor {
    double connectMs = 0;
    double ms = 0;  // the connect and every stage
    bool failed = false;
};

TBareFloor BareFloor(const TDatabaseConfig &database, const std::vector<QStringList> &stages)
{
    std::vector<double> connects, totals;
    bool failed = false;
    for (int round = 0; round < 5; ++round) {
        TBareConnection connection;
        const qint64 start = NowNs();
        if (!connection.Open(database)) {
            failed = true;
            break;
        }
        double total = MsBetween(start, NowNs());
        connects.push_back(total);
        for (const QStringList &stage : stages) {
            double slowest = 0;
            for (const QString &sql : stage) {
                const qint64 t = NowNs();
                failed = !connection.Run(sql) || failed;
                slowest = std::max(slowest, MsBetween(t, NowNs()));
            }
            total += slowest;
        }
        totals.push_back(total);
    }
    return {Median(connects), Median(totals), failed};
}

// One round trip: a statement with nothing to do on a session already open. Median of five.
double BareRoundTripMs(const TDatabaseConfig &database)
{
    TBareConnection connection;
    std::vector<double> times;
    if (!connection.Open(database)) return 0;
    for (int round = 0; round < 5; ++round) {
        const qint64 t = NowNs();
        connection.Run(QStringLiteral("SELECT 1"));
        times.push_back(MsBetween(t, NowNs()));
    }
    return Median(times);
}

// The statements in `logged` that `wanted` picks, each text once, in the order sent.
QStringList StatementsOf(const QList<TLogged> &logged, const std::function<bool(const TLogged &)> &wanted)
{
    QStringList texts;
    for (const TLogged &l : logged) {
        if (IsStatement(l) && wanted(l) && !texts.contains(l.text)) texts << l.text;
    }
    return texts;
}

// The stages of a read as its connections sent it: those of one connection one after another,
// those of several side by side.
std::vector<QStringList> StagesByConnection(const QList<TLogged> &logged)
{
    std::map<qlonglong, QStringList> byConnection;
    for (const TLogged &l : logged) {
        if (IsStatement(l) && UsesTable(l) && !Mentions(l, "vt_data")) byConnection[l.connection] << l.text;
    }
    std::vector<QStringList> stages;
    for (const auto &[connection, texts] : byConnection) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (size_t(i) >= stages.size()) stages.emplace_back();
            stages[size_t(i)] << texts.at(i);
        }
    }
    return stages;
}

QString Described(const std::vector<QStringList> &stages)
{
    QStringList parts;
    for (const QStringList &stage : stages) {
        QStringList tables;
        // Named by the table each reads, else the first of the program's tables it names.
        static const QRegularExpression table(QStringLiteral("\\b(?:vt|re)_\\w+"));
        for (const QString &sql : stage) {
            const QString read = TableOf({QString(), sql, 0});
            tables << (read.isEmpty() ? table.match(sql).captured(0) : read);
        }
        parts << tables.join(QStringLiteral(" | "));
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", then "));
}

// --- server mode through a proxy with latency ----------------------------------------------------

// The link as it is: one round trip on a session already open, and the program's own connect
// beside the client library's.
struct TLink {
    double roundTripMs = 0;
    double programConnectMs = 0;
};

TLink MeasureLink(const TDatabaseConfig &database)
{
    std::vector<double> connects;
    for (int round = 0; round < 5; ++round) {
        KeptConnection connection;
        const qint64 t = NowNs();
        if (connection.Open(database)) connects.push_back(MsBetween(t, NowNs()));
    }
    return {BareRoundTripMs(database), Median(connects)};
}

// A user on a slow link, from the login on: the program runs behind a proxy that delays each way
// from its start, so what it prepares ahead it prepares over that link too. The login, each
// tab's first read right after it, poll ticks on the data tab; then the same reads once more,
// quietly, to count the statements each needs.
void DriveLatency(TAppWindows &windows, TServerAdmin &admin, int oneWayMs)
{
    TProgram p(windows);
    if (!p.Ready() || !p.WaitForLoginWindow()) {
        Note(QStringLiteral("the login window did not take a login"));
        return;
    }
    const TDatabaseConfig database = TAppConfig::Current().database;
    const TLink link = MeasureLink(database);
    const QString at = QStringLiteral("%1 ms each way").arg(oneWayMs);
    // A page that settles is done once it has shown nothing new for longer than a read of a dozen
    // round trips takes (a connect, a prepare and a statement take about eight).
    const int quietMs = 2000 + 24 * oneWayMs;
    QWidget *nrg = p.Page("TabItem5"), *plan = p.Page("TabItemRDN"), *options = p.Page("TabItem4"),
            *charts = p.Page("TabItem1"), *dataPage = p.Page("TabItemData");
    if (!charts) return;

    // The login shows the charts tab: done once the cards show live values and the day chart
    // (its points and the day's prices) has settled.
    p.FillServerLogins();
    p.ClearCards();
    admin.Mark(QStringLiteral("login"));
    qint64 valuesNs = 0;
    TSettled chart{[&] { return PageLook(charts, false); }, quietMs, {}, 0, 0};
    auto *loginButton = Control<QPushButton>(p.login, "Button1");
    const TRun login = RunUntil([loginButton] { QTest::mouseClick(loginButton, Qt::LeftButton); },
                                [&, lookedNs = qint64(0)]() mutable {
                                    if (!valuesNs && p.AllCardsShowValues()) valuesNs = NowNs();
                                    // The chart's look is taken every 10 ms, not at every check:
                                    // it costs the window's thread more than a label's text.
                                    if (MsBetween(lookedNs, NowNs()) < 10) return false;
                                    lookedNs = NowNs();
                                    return chart.Check() && valuesNs != 0;
                                },
                                60000 + quietMs);
    admin.Mark(QStringLiteral("values"));
    if (!login.done) {
        Note(QStringLiteral("no live values on the three cards within 60 s; status line: ") + p.info->text());
        return;
    }
    // Physical floors: the client library's connect, the accounts' check, then what the step
    // shows, read side by side: the day's chart and prices, or the accounts' live readings. They
    // are measured last: their sessions would leave the program's unused connections to their
    // idle close before the reads below.
    const QList<TLogged> loginLogged = admin.Between(QStringLiteral("login"), QStringLiteral("values"));
    const QStringList check = StatementsOf(loginLogged, [](const TLogged &l) { return Mentions(l, "vt_customers"); });
    // The day's prices, not the market price the NRG tab shows (WHERE EP = 1).
    const QStringList day = StatementsOf(loginLogged, [](const TLogged &l) {
        return Mentions(l, "vt_chart") || (Mentions(l, "vt_price") && !Mentions(l, "EP = 1"));
    });
    // Not the check of each account's last reading time, which the cards do not wait for.
    const QStringList readings = StatementsOf(
        loginLogged, [](const TLogged &l) { return Mentions(l, "vt_data") && !Mentions(l, "CONVERT_TZ"); });
    const auto floorText = [&](const TBareFloor &floor, const std::vector<QStringList> &stages) {
        return QStringLiteral("the client library's connect (%1), then %2: %3%4")
            .arg(Ms(floor.connectMs), Described(stages), Ms(floor.ms),
                 floor.failed ? QStringLiteral(" (A STATEMENT FAILED)") : QString());
    };
    const auto loginFigures = [&] {
        const TBareFloor chartFloor = BareFloor(database, {check, day});
        const TBareFloor valuesFloor = BareFloor(database, {check, readings});
        const double chartMs = chart.changes > 0 ? MsBetween(login.startNs, chart.changedNs) : 0;
        Figure(QStringLiteral("Login at %1: click -> the day chart drawn").arg(at),
               chart.changes > 0 ? Ms(chartMs) : QStringLiteral("no change shown"), floorText(chartFloor, {check, day}),
               chartMs > 0 && chartFloor.ms > 0 ? chartMs / chartFloor.ms : 0, QStringLiteral("within 1.3x"));
        const double valuesMs = MsBetween(login.startNs, valuesNs);
        Figure(QStringLiteral("Login at %1: click -> live values of 3 accounts on the cards").arg(at), Ms(valuesMs),
               floorText(valuesFloor, {check, readings}), valuesFloor.ms > 0 ? valuesMs / valuesFloor.ms : 0,
               QStringLiteral("within 1.3x"));
        {
            int connects = 0, answered = 0;
            for (const TLogged &l : loginLogged) {
                if (l.command == QLatin1String("Connect")) ++connects;
                if (Answered(l)) ++answered;
            }
            Note(QStringLiteral("meanwhile the program connected %1 time(s) and sent %2 check(s) of the accounts, "
                                "%3 reading(s) and %4 statement(s) of the day chart; commands the server answered: "
                                "%5 (each a round trip); the program's own connect: %6 (the client library's: %7); "
                                "one round trip: %8")
                     .arg(connects).arg(check.size()).arg(readings.size()).arg(day.size()).arg(answered)
                     .arg(Ms(link.programConnectMs), Ms(chartFloor.connectMs), Ms(link.roundTripMs)));
        }
    };

    // Each tab's first read, right after the login, as a user clicks on. A step without a figure
    // leads to the next one (it shows nothing new itself).
    struct TRead {
        QString name;
        std::function<void()> action;
        QLabel *status;
        QWidget *page;
        bool withLabels;
        bool figure = true;
        TStatusEnd ended{};
        TVisit first{};
        TSent needs{};
    };
    auto *planStatus = Control<QLabel>(p.main, "AIDataStatus");
    auto *dayBack = Control<QPushButton>(charts, "Button9");
    auto *account3 = Control<QAbstractButton>(p.main, "RadioButtonOpE3");
    std::vector<TRead> reads;
    // The status line also carries the start-up's summary, right after the login: the NRG read's
    // own texts name it.
    if (nrg)
        reads.push_back({QStringLiteral("NRG tab"), [&] { ClickTab(p.tabs, nrg); }, p.info, nrg, false, true,
                         [](const QString &text) { return text.contains(QLatin1String("NRG")); }});
    if (plan && planStatus) reads.push_back({QStringLiteral("plan tab"), [&] { ClickTab(p.tabs, plan); }, planStatus, plan, false});
    if (charts && dayBack) {
        reads.push_back({QStringLiteral("charts tab"), [&] { ClickTab(p.tabs, charts); }, nullptr, charts, true, false});
        reads.push_back({QStringLiteral("charts, a day back"), [&] { QTest::mouseClick(dayBack, Qt::LeftButton); }, nullptr,
                         charts, true});
    }
    if (options && account3) {
        reads.push_back({QStringLiteral("options tab"), [&] { ClickTab(p.tabs, options); }, nullptr, options, false, false});
        reads.push_back({QStringLiteral("options, account 3's settings"), [&] { QTest::mouseClick(account3, Qt::LeftButton); },
                         nullptr, options, false});
    }
    for (TRead &read : reads)
        read.first = Visit(p, read.name, read.action, read.status, read.page, read.withLabels, quietMs, read.ended);

    // Poll ticks on the data tab: from the poll timer's tick until every account's reading is
    // on the window. A tick during which a reading came sooner than a round trip found a read
    // of an earlier tick still running: it is left out, as is the first one after the tab change.
    auto *poll = windows.DM ? windows.DM->findChild<QTimer *>(QStringLiteral("Timer1")) : nullptr;
    std::vector<double> ticks;
    int leftOut = 0;
    if (dataPage && poll) {
        Visit(p, QStringLiteral("data"), [&] { ClickTab(p.tabs, dataPage); }, nullptr, dataPage, false, 500);
        qint64 tickNs = 0;
        std::set<int> applied;
        bool measuring = false, early = false, first = true;
        const auto a = QObject::connect(poll, &QTimer::timeout, poll, [&] {
            if (measuring) return;
            measuring = true;
            early = false;
            tickNs = NowNs();
            applied.clear();
        });
        const auto b = QObject::connect(p.main, &TForm1::LiveReadingApplied, p.main, [&](int account) {
            if (!measuring) return;
            if (MsBetween(tickNs, NowNs()) < 0.9 * link.roundTripMs) early = true;
            applied.insert(account);
            if (applied.size() < 3) return;
            measuring = false;
            if (early || first) ++leftOut;
            else ticks.push_back(MsBetween(tickNs, NowNs()));
            first = false;
        });
        WaitFor([&] { return ticks.size() >= 3; }, 60000);
        QObject::disconnect(a);
        QObject::disconnect(b);
    }
    Figure(QStringLiteral("Poll tick at %1: tick -> the three readings on the window (median of %2)").arg(at).arg(ticks.size()),
           ticks.empty() ? QStringLiteral("none complete") : Ms(Median(ticks)),
           QStringLiteral("one round trip: %1").arg(Ms(link.roundTripMs)),
           ticks.empty() ? 0 : Median(ticks) / link.roundTripMs, QStringLiteral("within 1.5x"));
    Note(QStringLiteral("ticks left out: %1 (the first, and those that found an earlier tick's read running)").arg(leftOut));

    // The same reads once more, each alone, for the statements each needs: those of a first read
    // may share the server with what the login started.
    if (dataPage) Visit(p, QStringLiteral("data"), [&] { ClickTab(p.tabs, dataPage); }, nullptr, dataPage, false, 500);
    for (size_t n = 0; n < reads.size(); ++n) {
        TRead &read = reads[n];
        const QString mark = QStringLiteral("read-%1").arg(n);
        admin.Mark(mark);
        read.action();
        Idle(quietMs);
        admin.Mark(mark + QStringLiteral("-end"));
        read.needs = Sent(admin.Between(mark, mark + QStringLiteral("-end")));
    }
    for (const TRead &read : reads) {
        const TVisit &v = read.first;
        if (!read.figure) {
            Note(QStringLiteral("%1 first, leading to the next (%2 statement(s): %3)")
                     .arg(read.name).arg(read.needs.statements).arg(read.needs.tables));
            continue;
        }
        // Statements one connection sends run one after another; those of several run side by side.
        const double floor = read.needs.chain * link.roundTripMs;
        Figure(QStringLiteral("%1 at %2, first read after the login: click -> its read on the window").arg(read.name, at),
               v.changed ? Ms(v.run.Ms()) : QStringLiteral("no change shown"),
               QStringLiteral("one round trip per needed statement, those of one connection one after another (%1 "
                              "statement(s): %2; at most %3 on one connection): %4")
                   .arg(read.needs.statements).arg(read.needs.tables).arg(read.needs.chain).arg(Ms(floor)),
               v.changed && floor > 0 ? v.run.Ms() / floor : 0, QStringLiteral("within 1.5x"));
        Note(QStringLiteral("commands the server answered for it, read again alone: %1 (each a round trip; a connect "
                            "takes more); status: \"%2\"")
                 .arg(read.needs.commands)
                 .arg(v.status.simplified().left(80)));
    }

    // A tab's first read once the program has closed the connections it left unused: the NRG tab
    // after the idle time and more on the data tab, where only the readers stay busy; beside it
    // the same read again at once.
    if (nrg && dataPage) {
        const auto toData = [&] {
            Visit(p, QStringLiteral("data"), [&] { ClickTab(p.tabs, dataPage); }, nullptr, dataPage, false, 500);
        };
        const auto readNrg = [&] {
            return Visit(p, QStringLiteral("NRG tab"), [&] { ClickTab(p.tabs, nrg); }, p.info, nrg, false, quietMs,
                         [](const QString &text) { return text.contains(QLatin1String("NRG")); });
        };
        const int idleSeconds = database.idleCloseSeconds + 5;
        toData();
        Idle(idleSeconds * 1000);
        admin.Mark(QStringLiteral("idle"));
        const TVisit cold = readNrg();
        Idle(quietMs);
        admin.Mark(QStringLiteral("idle-end"));
        toData();
        const TVisit warm = readNrg();
        const QList<TLogged> logged = admin.Between(QStringLiteral("idle"), QStringLiteral("idle-end"));
        const std::vector<QStringList> stages = StagesByConnection(logged);
        const TBareFloor floor = BareFloor(database, stages);
        int connects = 0;
        for (const TLogged &l : logged) connects += l.command == QLatin1String("Connect") ? 1 : 0;
        Figure(QStringLiteral("NRG tab at %1, first read after %2 s on the data tab (unused connections close after "
                              "%3 s): click -> its read on the window")
                   .arg(at).arg(idleSeconds).arg(database.idleCloseSeconds),
               Ms(cold.run.Ms()), floorText(floor, stages), floor.ms > 0 ? cold.run.Ms() / floor.ms : 0,
               QStringLiteral("within 1.3x"));
        Note(QStringLiteral("the program connected %1 time(s) for it; the same read again at once: %2 (%3 x a round "
                            "trip: %4); status: \"%5\"")
                 .arg(connects)
                 .arg(Ms(warm.run.Ms()))
                 .arg(warm.run.Ms() / link.roundTripMs, 0, 'f', 2)
                 .arg(Ms(link.roundTripMs), cold.status.simplified().left(80)));
    }
    // The charts tab once the unused connections closed: the way back to it from the data tab, and
    // a day back right after; each the window thread's work beside a frame. The day's data is
    // counted from the last check before it came, so its apply is in it, to the chart's paint.
    if (charts && dayBack && dataPage) {
        Visit(p, QStringLiteral("data"), [&] { ClickTab(p.tabs, dataPage); }, nullptr, dataPage, false, 500);
        Idle((database.idleCloseSeconds + 5) * 1000);
        const TVisit back = Visit(p, QStringLiteral("charts"), [&] { ClickTab(p.tabs, charts); }, nullptr, charts, true, quietMs);
        Figure(QStringLiteral("Back to the charts tab at %1, after %2 s on the data tab: click -> page painted, the window "
                              "thread's work").arg(at).arg(database.idleCloseSeconds + 5),
               back.paintedCpuMs >= 0 ? Ms(back.paintedCpuMs) : QStringLiteral("not painted"), QStringLiteral("a frame: 16.7 ms"),
               back.paintedCpuMs > 0 ? back.paintedCpuMs / 16.7 : 0, QStringLiteral("within two frames (33 ms)"));
        TChartsTab *chartsTab = p.main->ChartsTab();
        bool reading = false;
        double beforeCpu = -1, arrivedCpu = -1, drawnCpu = -1;
        std::unique_ptr<TFirstPaint> drawn;
        const TRun day = RunUntil([&] { QTest::mouseClick(dayBack, Qt::LeftButton); },
                                  [&] {
                                      if (chartsTab->FChartRead) {
                                          reading = true;
                                          beforeCpu = ThreadCpuMs();
                                          return false;
                                      }
                                      if (!reading) return false;
                                      if (!drawn) {
                                          arrivedCpu = beforeCpu;
                                          drawn = std::make_unique<TFirstPaint>(chartsTab->One_Day_Chart,
                                                                                [&] { drawnCpu = ThreadCpuMs(); });
                                      }
                                      return drawnCpu >= 0;
                                  },
                                  60000);
        const double applied = drawnCpu >= 0 ? drawnCpu - arrivedCpu : -1;
        Figure(QStringLiteral("Charts, a day back at %1, right after: the day's data -> the chart painted, the window "
                              "thread's work").arg(at),
               applied >= 0 ? Ms(applied) : QStringLiteral("not painted"), QStringLiteral("a frame: 16.7 ms"),
               applied > 0 ? applied / 16.7 : 0, QStringLiteral("within two frames (33 ms)"));
        Note(QStringLiteral("the longest pause of the window's thread from the click to the chart painted: %1 (longest "
                            "piece: %2 ms, %3)")
                 .arg(Ms(day.longestPauseMs)).arg(day.longestPieceMs, 0, 'f', 1).arg(day.longestPiece));
        PrintPieces(QStringLiteral("the day back"), day);
    }
    loginFigures();
}

// --- direct mode -------------------------------------------------------------------------------------

// Direct mode as the README's walk runs it: the login window offers Vantorel 1 only in this mode.
void DriveDirect(TAppWindows &windows, TcpProxy &controller)
{
    TProgram p(windows);
    if (!p.Ready() || !p.WaitForLoginWindow()) {
        Note(QStringLiteral("the login window did not take a login"));
        return;
    }
    // Floor: a plain GET of the live values.
    std::vector<double> floors;
    {
        QNetworkAccessManager manager;
        auto get = [&] {
            QNetworkReply *reply =
                manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api?live&measure").arg(controller.Port()))));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished()) loop.exec();
            reply->deleteLater();
        };
        get();  // the manager's first request sets it up
        for (int round = 0; round < 5; ++round) {
            const qint64 t = NowNs();
            get();
            floors.push_back(MsBetween(t, NowNs()));
        }
    }
    const double floor = Median(floors);

    if (auto *direct = Control<QAbstractButton>(p.login, "RadioModeDirect")) QTest::mouseClick(direct, Qt::LeftButton);
    if (auto *edit = Control<QLineEdit>(p.login, "EditULogin")) edit->setText(QStringLiteral("127.0.0.1"));
    if (auto *edit = Control<QLineEdit>(p.login, "EditUPassword")) edit->setText(QStringLiteral("measure"));
    if (auto *edit = Control<QLineEdit>(p.login, "EditDirectPortE1")) edit->setText(QString::number(controller.Port()));

    // The main window's show, seen by a filter on it.
    qint64 shownNs = 0;
    struct TShowWatch : QObject {
        qint64 *at;
        explicit TShowWatch(qint64 *a) : at(a) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show && *at == 0) *at = NowNs();
            return false;
        }
    } showWatch(&shownNs);
    p.main->installEventFilter(&showWatch);

    p.ClearCards();
    qint64 valuesNs = 0;
    auto *button = Control<QPushButton>(p.login, "Button1");
    const TRun login = RunUntil([button] { QTest::mouseClick(button, Qt::LeftButton); },
                                [&] {
                                    if (!valuesNs && ShowsValue(p.power[0])) valuesNs = NowNs();
                                    return valuesNs != 0;
                                },
                                20000);
    p.main->removeEventFilter(&showWatch);
    if (!shownNs) {
        Note(QStringLiteral("the main window did not show"));
        return;
    }
    std::vector<double> requests;
    for (qint64 t : controller.RequestTimesNs()) {
        if (t >= shownNs) requests.push_back(MsBetween(shownNs, t));
    }
    Figure(QStringLiteral("Direct mode, Vantorel 1: main window shown -> its first request"),
           requests.empty() ? QStringLiteral("none") : Ms(requests.front()),
           QStringLiteral("a plain GET: %1").arg(Ms(floor)), requests.empty() ? 0 : requests.front() / floor,
           QStringLiteral("as the window shows"));
    // The poll asks for the inverter settings, then the BMS settings, then the live values, one
    // request a tick: the values come with the third.
    auto *pollTimer = windows.DM ? windows.DM->findChild<QTimer *>(QStringLiteral("Timer1")) : nullptr;
    const int tickMs = pollTimer ? pollTimer->interval() : 2000;
    const double valuesFloor = 2 * tickMs + 3 * floor;
    const double values = valuesNs ? MsBetween(login.startNs, valuesNs) : 0;
    Figure(QStringLiteral("Direct mode, Vantorel 1: login click -> its live values on card 1"),
           valuesNs ? Ms(values) : QStringLiteral("none"),
           QStringLiteral("its third request two poll ticks after the first (%1 ms each), three plain GETs: %2")
               .arg(tickMs).arg(Ms(valuesFloor)),
           values > 0 ? values / valuesFloor : 0, QStringLiteral("within 1.5x"));
    QStringList sent;
    for (size_t i = 0; i < requests.size() && i < 4; ++i) sent << Ms(requests[i]);
    Note(QStringLiteral("requests after the show at: %1; click -> main window shown: %2")
             .arg(sent.join(QStringLiteral(", ")), Ms(MsBetween(login.startNs, shownNs))));
}

// --- what the program holds on the server over time ---------------------------------------------

// The sessions the program's account holds on the server and the server's prepared statements, as
// its administrator sees them.
class THeldOnServer {
public:
    bool Open() { return OpenAsAdministrator(db_, QStringLiteral("measure-held")); }
    qlonglong Sessions()
    {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = :user"));
        q.bindValue(QStringLiteral(":user"), TAppConfig::Current().database.user);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    qlonglong PreparedStatements()
    {
        QSqlQuery q(db_);
        return q.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Prepared_stmt_count'")) && q.next() ? q.value(1).toLongLong()
                                                                                                   : -1;
    }

private:
    QSqlDatabase db_;
};

// Connections held after VANTOREL_MEASURE_HELD_SECONDS (300) on the data tab, right after a tour
// of every tab, and once the idle time has passed again on the data tab: real time and the
// program's own idle setting.
void DriveHeld(TAppWindows &windows)
{
    THeldOnServer server;
    TProgram p(windows);
    if (!server.Open() || !p.Ready() || !p.WaitForLoginWindow()) {
        Note(QStringLiteral("no administrator connection, or the login window did not take a login"));
        return;
    }
    const qlonglong statementsBefore = server.PreparedStatements();
    p.FillServerLogins();
    if (!p.LogIn().done) {
        Note(QStringLiteral("no live values on the three cards within 60 s; status line: ") + p.info->text());
        return;
    }
    QWidget *dataPage = p.Page("TabItemData");
    if (!dataPage) return;
    const int seconds = qEnvironmentVariableIsSet("VANTOREL_MEASURE_HELD_SECONDS")
                            ? qEnvironmentVariableIntValue("VANTOREL_MEASURE_HELD_SECONDS") : 300;
    const int idleSeconds = TAppConfig::Current().database.idleCloseSeconds;
    const auto held = [&] {
        return QStringLiteral("%1 connection(s), %2 prepared statement(s) more on the server")
            .arg(server.Sessions())
            .arg(server.PreparedStatements() - statementsBefore);
    };
    // On the data tab the poll reads every available account for its card, each on its reader.
    const std::array<bool, 3> available = TAccounts::Instance().snapshot().available;
    const auto polled = std::count(available.begin(), available.end(), true);
    const QString floor = QStringLiteral("one reader per account the data tab polls: %1").arg(polled);
    ClickTab(p.tabs, dataPage);
    Idle(seconds * 1000);
    Figure(QStringLiteral("Held after %1 s on the data tab (idle close after %2 s)").arg(seconds).arg(idleSeconds), held(),
           floor, double(server.Sessions()) / double(polled), QStringLiteral("1x"));
    for (const char *page : {"TabItem4", "TabItem5", "TabItemRDN", "TabItem1", "TabItemData"}) {
        if (QWidget *w = p.Page(page)) ClickTab(p.tabs, w);
        Idle(3000);  // the tab's reads end
    }
    Figure(QStringLiteral("Held right after a tour of every tab"), held(), floor, double(server.Sessions()) / double(polled),
           QStringLiteral("-"));
    Idle((idleSeconds + 5) * 1000);
    Figure(QStringLiteral("Held %1 s after the tour, on the data tab").arg(idleSeconds + 5), held(), floor,
           double(server.Sessions()) / double(polled), QStringLiteral("1x"));
}

// The program reaches its database through a proxy: the port comes from its configuration.
bool ProxyTheDatabase(std::unique_ptr<TcpProxy> &proxy)
{
    proxy = std::make_unique<TcpProxy>(quint16(qEnvironmentVariableIntValue("VANTOREL_DB_PORT")));
    if (!proxy->Start()) return false;
    qputenv("VANTOREL_DB_PORT", QByteArray::number(proxy->Port()));
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    launchUs = qEnvironmentVariableIsSet("VANTOREL_LAUNCH_US") ? qEnvironmentVariable("VANTOREL_LAUNCH_US").toLongLong()
                                                               : EpochUs();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "bare") return RunBare(argc, argv);
    if (mode == "start") return RunStart(argc, argv);
    std::optional<TServerAdmin> admin;
    if (mode == "server") {
        return RunProgram(argc, argv, {}, [&](TAppWindows &windows) {
            admin.emplace();
            if (admin->Open()) DriveServer(windows, *admin);
            admin.reset();
        });
    }
    if (mode == "latency" && argc > 2) {
        const int oneWayMs = QByteArray(argv[2]).toInt();
        std::unique_ptr<TcpProxy> proxy;
        auto before = [&] {
            if (!ProxyTheDatabase(proxy)) return false;
            proxy->SetRequestDelayMs(oneWayMs);
            proxy->SetReplyDelayMs(oneWayMs);
            return true;
        };
        return RunProgram(argc, argv, before, [&](TAppWindows &windows) {
            admin.emplace();
            if (admin->Open()) DriveLatency(windows, *admin, oneWayMs);
            admin.reset();
        });
    }
    if (mode == "held") return RunProgram(argc, argv, {}, DriveHeld);
    if (mode == "direct" && argc > 2) {
        std::unique_ptr<TcpProxy> controller;
        auto before = [&] {
            controller = std::make_unique<TcpProxy>(quint16(QByteArray(argv[2]).toInt()));
            return controller->Start();
        };
        return RunProgram(argc, argv, before, [&](TAppWindows &windows) { DriveDirect(windows, *controller); });
    }
    std::fprintf(stderr, "usage: measure_program bare|start|server|latency MS|held|direct PORT\n");
    return 2;
}
