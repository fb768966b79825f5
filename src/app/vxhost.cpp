/*
 * Tracks the most recently constructed host; only that host's destructor clears it.
 */
#include "app/vxhost.h"

namespace {
VxMainHost *g_host = nullptr;
}

VxMainHost::VxMainHost()
{
    g_host = this;
}

VxMainHost::~VxMainHost()
{
    if (g_host == this)
        g_host = nullptr;
}

VxMainHost *VxMainHost::instance()
{
    return g_host;
}
