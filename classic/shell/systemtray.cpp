/*
 * Wraps one QSystemTrayIcon and its popup menu. Create builds both and enables the tray, and icon
 * calls are ignored while it is not enabled. Animate cycles the frames loaded by SetIconList on a
 * timer and restores the icon saved before the run once StopAnimation ends it.
 */
#include "classic/shell/systemtray.h"

#include "classic/uikit/resources.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
// Below zero asks the desktop; zero means no tray and any other value means one.
int g_available = -1;
}

bool CSystemTray::IsAvailable()
{
    if (g_available >= 0)
        return g_available != 0;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CSystemTray::SetAvailableForTests(int available)
{
    g_available = available;
}

CSystemTray::CSystemTray()
{
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CSystemTray::~CSystemTray()
{
    RemoveIcon();
}

bool CSystemTray::Create(const QString &tip, const QIcon &icon, const std::vector<ui::MenuItem> &menu,
                         std::function<void(int)> handler)
{
    if (!IsAvailable())
        return false;
    m_handler = std::move(handler);
    m_menu.reset(ui::BuildPopup(menu));
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    // The first action that is not a separator becomes the default command, set in bold.
    for (QAction *action : m_menu->actions()) {
        if (action->isSeparator())
            continue;
        const int id = action->data().toInt();
        if (!m_defaultCommand) {
            m_defaultCommand = id;
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_handler)
                m_handler(id);
        });
    }
    m_icon.reset(new QSystemTrayIcon(icon));
    m_icon->setToolTip(tip);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            OnDoubleClick();
    });
    m_current = icon;
    m_icon->show();
    m_enabled = true;
    m_hidden = false;
    return true;
}

void CSystemTray::RemoveIcon()
{
    if (!m_enabled)
        return;
    m_timer.stop();
    m_icon->hide();
    m_enabled = false;
}

void CSystemTray::HideIcon()
{
    if (m_enabled && !m_hidden) {
        m_icon->hide();
        m_hidden = true;
    }
}

void CSystemTray::ShowIcon()
{
    if (m_enabled && m_hidden) {
        // The icon is set again before showing, so it is m_current whatever was set while hidden.
        m_icon->setIcon(m_current);
        m_icon->show();
        m_hidden = false;
    }
}

void CSystemTray::RefreshIcon()
{
    HideIcon();
    ShowIcon();
}

void CSystemTray::SetIcon(const QIcon &icon)
{
    if (!m_enabled)
        return;
    m_current = icon;
    m_icon->setIcon(icon);
}

void CSystemTray::SetIcon(int id)
{
    SetIcon(res::Icon(id));
}

QIcon CSystemTray::GetIcon() const
{
    return m_enabled ? m_current : QIcon();
}

bool CSystemTray::SetIconList(int first, int last)
{
    // Both ends are included: 5 and 7 give three icons. A reversed range leaves the old list as it
    // was.
    if (last < first)
        return false;
    m_list.clear();
    for (int id = first; id <= last; ++id)
        m_list.push_back(res::Icon(id));
    return true;
}

bool CSystemTray::Animate(int periodMs, int durationS)
{
    StopAnimation();
    m_step = 0;
    m_start = QDateTime::currentMSecsSinceEpoch();
    m_duration = durationS;
    m_before = GetIcon();
    m_timer.start(periodMs);
    return m_timer.isActive();
}

void CSystemTray::StepAnimation()
{
    if (m_list.empty())
        return;
    // The step moves before the icon is set, so with three icons the frames run 1, 2, 0, 1, and so
    // on.
    m_step = (m_step + 1) % static_cast<int>(m_list.size());
    SetIcon(m_list[static_cast<size_t>(m_step)]);
}

void CSystemTray::StopAnimation()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    SetIcon(m_before);
}

void CSystemTray::OnTimer()
{
    // Whole seconds since Animate: with a duration of 5 the frames still step at 5.9 s and stop
    // from 6 s on. A duration of zero or less never stops by itself.
    const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - m_start) / 1000;
    if (m_duration > 0 && seconds > m_duration)
        StopAnimation();
    else
        StepAnimation();
}

void CSystemTray::OnDoubleClick()
{
    if (m_handler && m_defaultCommand)
        m_handler(m_defaultCommand);
}
