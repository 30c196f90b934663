#include "monitoring/ui/AppWindows.h"

#include "charts/ui/ChartEdit.h"
#include "charts/ui/ChartsTab.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/PinForm.h"
#include "monitoring/ui/Vantore.h"
#include "setup/ui/Networks.h"
#include "setup/ui/PINCode.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/Wizzard.h"

#include <QCoreApplication>

namespace vantorel {

namespace {
TAppWindows *instance = nullptr;
}

TAppWindows::TAppWindows(std::optional<TSettingsStore> store)
    : store_(store ? std::move(*store) : TSettingsStore::OpenForUser())
{
    Q_ASSERT(!instance);
    instance = this;
    endProgram_ = [] { QCoreApplication::quit(); };
}

TAppWindows::~TAppWindows()
{
    // Later windows may refer to earlier ones while they go: free in reverse creation order, and
    // forget each one before it goes, so nothing reaches a window that is already gone.
    while (!owned_.empty()) {
        owned_.back().forget();
        owned_.pop_back();
    }
    instance = nullptr;
}

TAppWindows &TAppWindows::Instance()
{
    Q_ASSERT(instance);
    return *instance;
}

bool TAppWindows::Exists()
{
    return instance != nullptr;
}

template <typename T>
T *TAppWindows::Create(T *&slot)
{
    auto window = std::make_unique<T>();
    slot = window.get();
    creationOrder_ << slot->objectName();
    owned_.push_back({std::move(window), [&slot] { slot = nullptr; }});
    return slot;
}

void TAppWindows::CreateAll()
{
    Create(FormLogin);
    mainForm_ = FormLogin;
    // The main window comes before the data module: its creation must not touch the module.
    Create(Form1);
    Create(FormRegistering);
    Create(DM);
    Create(FormChangePIN);
    Create(FormUpdate);
    Create(FormChartEdit);
    Create(FormNetworks);
    Create(FormWizzard);
    Form1->AttachDataModule(DM);
    Form1->ChartsTab()->SetEditWindow(FormChartEdit);
}

void TAppWindows::WindowClosed(QWidget *window)
{
    if (window && window == mainForm_) EndProgram();
}

void TAppWindows::EndProgram()
{
    if (endProgram_) endProgram_();
}

}  // namespace vantorel
