// The options tab's apply of an inverter text on the window's thread, as the AI plan load makes
// it (the protocol list cleared, then the account's text applied again), for the demo's three
// inverters. The floor is the decode of the same text without any control: what every apply
// must at least do.
#include "monitoring/Accounts.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterParamText.h"
#include "settings/ui/OptionsTab.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vantorel;

namespace {

// db/demo.sql: Deye HV with its block (two 5401-item return lists), Growatt, Felicity with its block.
const QString kDeyeHv = QStringLiteral(
    "010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_"
    "54.0_0000DEYE_1_050_020_0000000000000000000000000_6_00000001_3_2_1_1_0A_1_1_06_T_08ED_1606_3C_50_FF38_0A0E_19_"
    "14_01F4_0607_02_64_0000_1817_0A_05_8000_1__DH1_000016801644119412C014500019001400000000000A0001_");
const QString kGrowatt = QStringLiteral(
    "010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_"
    "54.0_0000GROW_1_050_020_0000000000000000000000000_3_00000001_3_2_1_1_0A_1_1_03_T_08ED_1606_3C_50_FF38_0A0E_19_"
    "14_01F4_0607_02_64_0000_1817_0A_05_8000_1_");
const QString kFelicity = QStringLiteral(
    "010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_"
    "54.0_0000FELI_1_050_020_0000000000000000000000000_0_00000001_3_2_1_1_0A_1_1_19_T_08ED_1606_3C_50_FF38_0A0E_19_"
    "14_01F4_0607_02_64_0000_1817_0A_05_8000_1__FL1000100000234021C01CC01B801F403E804B000000000000A0001_");

const QString &Text(int which)
{
    static const QString *const texts[] = {&kDeyeHv, &kGrowatt, &kFelicity};
    return *texts[which];
}

class THost : public IOptionsHost {
public:
    bool AppClosing() const override { return false; }
    bool IsLoginOK() const override { return true; }
    bool NrgSaving() const override { return false; }
    TDatabaseConfig Database() const override { return {}; }
    int FirmwareMajor(int) const override { return 7; }
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
    void SendDirectCommand(int, const QString &) override {}
};

void SetAccount()
{
    TAccountsSnapshot accounts;
    accounts.mode = TConnectionMode::Server;
    accounts.available = {true, false, false};
    accounts.current = 1;
    accounts.accounts[0].login = QStringLiteral("demo0001");
    TAccounts::Instance().Set(accounts);
}

// The options tab shown at the window's size, its documents in a folder of its own.
struct TShownTab {
    QTemporaryDir docs;
    THost host;
    TOptionsTab tab{&host};
    TShownTab()
    {
        tab.SetDocumentsDir(docs.path());
        tab.resize(370, 700);
        tab.show();
    }
};

}  // namespace

static void BM_ApplyInverterText(benchmark::State &state)
{
    SetAccount();
    TShownTab shown;
    TOptionsTab &tab = shown.tab;
    const QString &text = Text(int(state.range(0)));
    tab.ApplyInverterParameters(1, text);  // the tab holds the account's settings, as when the plan loads
    QCoreApplication::processEvents();
    for (auto _ : state) {
        tab.ComboINVProtocol->setCurrentIndex(-1);
        tab.ApplyInverterParameters(1, text);
    }
    tab.WaitForSnapshotWrites();
}
BENCHMARK(BM_ApplyInverterText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The floor: the same text decoded, brand block included, with no control touched.
static void BM_DecodeInverterText(benchmark::State &state)
{
    SetAccount();
    THost host;
    TOptionsTab tab(&host);
    const QString &text = Text(int(state.range(0)));
    tab.ApplyInverterParameters(1, text);
    const TInverterSettings shown = tab.CollectInverterSettings();
    TBrandReadContext ctx;
    ctx.protocolIndex = shown.protocolIndex;
    ctx.optionsLogin = QStringLiteral("demo0001");
    ctx.invAddrText = shown.inverterAddress;
    ctx.portIndex = shown.portIndex;
    for (auto _ : state) {
        const TInverterReadResult read = ReadInverterParamText(text, shown, {&JsdDataValid, &FelicityDataValid});
        TBrandState brand;
        TBrandView view;
        if (read.settings.protocolIndex == 5) view = ReadDeyeHvOptions(text, ctx, brand);
        if (read.settings.protocolIndex == 24) view = ReadFelicityOptions(text, ctx, brand);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_DecodeInverterText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The tab brought back to an account's kept state (its cache, or its file read off the window's
// thread), as a login or another account's selection does while the tab is hidden, for the demo's
// three inverters. Each round shows the default state first (another account), then the account.
static void BM_RestoreAccountOptions(benchmark::State &state)
{
    SetAccount();
    if (state.range(1)) ApplyStyleSheetFile(FindStyleFile(DefaultStylesFolder(), QStringLiteral("Dark")));
    TShownTab shown;
    TOptionsTab &tab = shown.tab;
    tab.ResetInverterAccountOptions();  // the default state is taken from the fresh tab
    tab.ApplyInverterParameters(1, Text(int(state.range(0))));
    tab.WaitForSnapshotWrites();
    for (auto _ : state) {
        state.PauseTiming();
        TAccounts::Instance().SetCurrent(2);
        TAccountsSnapshot other = TAccounts::Instance().snapshot();
        other.available = {true, true, false};
        other.accounts[1].login = QStringLiteral("demo0002");
        TAccounts::Instance().Set(other);
        tab.ResetInverterAccountOptions();
        tab.WaitForSnapshotWrites();
        TAccounts::Instance().SetCurrent(1);
        state.ResumeTiming();
        tab.ResetInverterAccountOptions();
    }
    tab.WaitForSnapshotWrites();
    qApp->setStyleSheet(QString());
}
BENCHMARK(BM_RestoreAccountOptions)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
