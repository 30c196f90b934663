/*
 * Holds the running program's host in one file-local pointer that SetCurrent replaces and Current
 * returns.
 */
#include "setup/SetupHost.h"

namespace vantorel {

namespace {
ISetupHost *current = nullptr;
}

ISetupHost *ISetupHost::Current()
{
    return current;
}

void ISetupHost::SetCurrent(ISetupHost *host)
{
    current = host;
}

}  // namespace vantorel
