#pragma once

// Icons of a user's online status, and the one place where the client
// raises an activity alert.

#include "classic/core/event.h"
#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"

#include <QIcon>

#include <map>

class StatusIconMap : public Weakable {
public:
    StatusIconMap();
    ~StatusIconMap() override;

    QIcon GetIcon(UserStatus status) const;
    int GetIconId(UserStatus status) const;

    static StatusIconMap *GetInstance();

private:
    std::map<int, int> m_ids;
};

class AlertManager : public Weakable {
public:
    AlertManager();
    ~AlertManager() override;

    void Alert(int value) { m_alertEvent.Fire(value); }
    event1<int> m_alertEvent;

    static AlertManager *GetInstance();
};
