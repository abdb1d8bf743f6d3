/*
 * Each status value maps to an icon id that res::Icon draws. Each class here keeps its last
 * constructed object as the instance, cleared only when that object is destroyed.
 */
#include "classic/uikit/statusiconmap.h"

#include "classic/uikit/resources.h"

namespace {
StatusIconMap *g_icons = nullptr;
AlertManager *g_alerts = nullptr;
} // namespace

StatusIconMap::StatusIconMap() : m_ids{{0, 218}, {1, 219}, {2, 220}}
{
    g_icons = this;
}

StatusIconMap::~StatusIconMap()
{
    if (g_icons == this)
        g_icons = nullptr;
}

QIcon StatusIconMap::GetIcon(UserStatus status) const
{
    const int id = GetIconId(status);
    // A status with no entry gives id 0 and an empty QIcon, not the generic icon res::Icon would
    // draw.
    return id ? res::Icon(id) : QIcon();
}

int StatusIconMap::GetIconId(UserStatus status) const
{
    auto it = m_ids.find(static_cast<int>(status));
    return it == m_ids.end() ? 0 : it->second;
}

StatusIconMap *StatusIconMap::GetInstance()
{
    return g_icons;
}

AlertManager::AlertManager()
{
    g_alerts = this;
}

AlertManager::~AlertManager()
{
    if (g_alerts == this)
        g_alerts = nullptr;
}

AlertManager *AlertManager::GetInstance()
{
    return g_alerts;
}
