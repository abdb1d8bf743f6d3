/*
 * Keeps the availability status in the global settings and forwards each change to the server.
 * Changes come from the user (ApplyAvailabilityStatus) or from idle and resume signals on the
 * application object, and each one emits AwaySet. A hand-made choice stores m_awayByHand, which
 * blocks both idle slots until the user chooses again. Choosing available clears it and re-enables
 * automatic switching.
 */
#include "qtclient/shell/awaymanager.h"

#include "qtclient/shell/server.h"

#include "qtclient/store/globalsettings.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

const char kStatusKey[] = "availability_status";
const char kAutoAwayKey[] = "auto_away_on_idle";

bool HasSignal(const QObject* object, const char* signature)
{
    // indexOfSignal takes the normalized signature without a return type. A null object or a
    // missing signal gives false, so nothing is connected.
    return object && object->metaObject()->indexOfSignal(signature) >= 0;
}

} // namespace

AwayManager* AwayManager::Instance()
{
    static AwayManager* const instance = new AwayManager();
    return instance;
}

AwayManager::AwayManager()
{
    ConnectActivitySource(QCoreApplication::instance());
    ConnectServer(Server::Instance());
    SetGlobalSetting(kStatusKey, "available");
    SetGlobalSetting(kAutoAwayKey, "yes");
}

bool AwayManager::ConnectActivitySource(QObject* source)
{
    if (!HasSignal(source, "UserActivityIdle()") || !HasSignal(source, "UserActivityResumed()"))
        return false;
    // UniqueConnection keeps a repeated call on the same source from delivering each signal twice.
    connect(source, SIGNAL(UserActivityIdle()), this, SLOT(OnUserActivityIdle()), Qt::UniqueConnection);
    connect(source, SIGNAL(UserActivityResumed()), this, SLOT(OnUserActivityResumed()), Qt::UniqueConnection);
    return true;
}

void AwayManager::ConnectServer(Server* server)
{
    if (server)
        connect(server, &Server::Connected, this, &AwayManager::OnConnected, Qt::UniqueConnection);
}

bool AwayManager::IsAway() const
{
    // Anything but "away" counts as available.
    return GlobalSettingIs(kStatusKey, "away");
}

void AwayManager::SetAutoAwayOnIdle(bool enabled)
{
    SetGlobalSetting(kAutoAwayKey, enabled ? "yes" : "no");
}

bool AwayManager::IsAutoAwayOnIdle() const
{
    return GlobalSettingIs(kAutoAwayKey, "yes");
}

void AwayManager::SetStatus(bool away)
{
    SetGlobalSetting(kStatusKey, away ? "away" : "available");
    // SendSetStatus takes "available", hence the negation.
    if (Server* server = Server::Instance())
        server->SendSetStatus(!away);
}

void AwayManager::ApplyAvailabilityStatus(bool away)
{
    SetStatus(away);
    m_awayByHand = away;
    emit AwaySet(away);
}

void AwayManager::OnUserActivityIdle()
{
    // Only an automatic change from available to away gets past this check, so AwaySet fires only
    // on a real switch.
    if (!IsAutoAwayOnIdle() || m_awayByHand || IsAway())
        return;
    SetStatus(true);
    emit AwaySet(true);
}

void AwayManager::OnUserActivityResumed()
{
    if (!IsAutoAwayOnIdle() || m_awayByHand || !IsAway())
        return;
    SetStatus(false);
    emit AwaySet(false);
}

void AwayManager::OnConnected()
{
    if (IsAway()) {
        // false here means away, matching the negation in SetStatus.
        if (Server* server = Server::Instance())
            server->SendSetStatus(false);
    }
}
