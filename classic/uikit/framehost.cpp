/*
 * The most recently constructed host becomes the instance, and destroying an older host leaves it
 * in place.
 */
#include "classic/uikit/framehost.h"

namespace {
FrameHost *g_host = nullptr;
} // namespace

FrameHost::FrameHost()
{
    g_host = this;
}

FrameHost::~FrameHost()
{
    if (g_host == this)
        g_host = nullptr;
}

FrameHost *FrameHost::GetInstance()
{
    return g_host;
}
