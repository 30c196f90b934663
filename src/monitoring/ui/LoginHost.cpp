/*
 * Holds the one login host pointer that ILoginHost::Current returns and SetCurrent replaces; it
 * starts out null.
 */
#include "monitoring/ui/LoginHost.h"

namespace vantorel {

namespace {
ILoginHost *current = nullptr;
}

ILoginHost *ILoginHost::Current()
{
    return current;
}

void ILoginHost::SetCurrent(ILoginHost *host)
{
    current = host;
}

}  // namespace vantorel
