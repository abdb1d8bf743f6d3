#pragma once

// The client's icon in the desktop's notification area: shown, hidden and
// shown again, changed, animated through a list of icons, and turning
// clicks into the tray menu or its first (default) command. Where the
// desktop has no notification area the tray stays disabled and every
// operation does nothing.

#include "classic/platform/menutable.h"

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

class CSystemTray : public QObject {
public:
    CSystemTray();
    ~CSystemTray() override;

    // False (disabled) without a notification area. The menu's commands,
    // and the default command on a double click, go to the handler.
    bool Create(const QString &tip, const QIcon &icon, const std::vector<ui::MenuItem> &menu,
                std::function<void(int)> handler);
    bool IsEnabled() const { return m_enabled; }
    bool IsHidden() const { return m_hidden; }

    void RemoveIcon();
    void HideIcon();
    void ShowIcon();
    void RefreshIcon();
    void SetIcon(const QIcon &icon);
    void SetIcon(int id);
    QIcon GetIcon() const;

    bool SetIconList(int first, int last);
    bool Animate(int periodMs, int durationS);
    void StepAnimation();
    void StopAnimation();
    void OnTimer();
    bool IsAnimating() const { return m_timer.isActive(); }
    int AnimationStep() const { return m_step; }

    // A double click: the default (first) item's command.
    void OnDoubleClick();
    int DefaultCommand() const { return m_defaultCommand; }

    // Where the desktop has a notification area; tests may pretend.
    static bool IsAvailable();
    static void SetAvailableForTests(int available); // -1: ask the desktop

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    std::function<void(int)> m_handler;
    bool m_enabled = false;
    bool m_hidden = false;
    QIcon m_current;
    std::vector<QIcon> m_list;
    int m_step = 0;
    QTimer m_timer;
    qint64 m_start = 0;
    int m_duration = -1;
    QIcon m_before;
    int m_defaultCommand = 0;
};
