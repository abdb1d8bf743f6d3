/*
 * Sets the own status to away once the main frame has stayed hidden for kAwayAfterMs, and sets it
 * back when the frame is shown, but only if this setter made the change. Hiding stores a reference
 * tick and schedules CheckAway through the application pump. CheckAway either acts or schedules
 * itself again for the time that is left. m_checkPending keeps a second hide from scheduling
 * another check. Only the enabled flag is saved, as one byte.
 */
#include "classic/social/autoawaysetter.h"

#include "classic/core/functor.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/required.h"
#include "classic/core/threadpump.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/tick.h"

namespace {
AutoAwaySetter *g_theAutoAwaySetter = nullptr;
}

AutoAwaySetter::AutoAwaySetter(Hooks hooks) : m_hooks(std::move(hooks))
{
    RequireCollaborator(bool(m_hooks.ownStatus), "AutoAwaySetter", "own status");
    RequireCollaborator(bool(m_hooks.toggleAway), "AutoAwaySetter", "away toggle");
    RequireCollaborator(bool(m_hooks.isHidden), "AutoAwaySetter", "main frame's hidden state");
    g_theAutoAwaySetter = this;
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

AutoAwaySetter::~AutoAwaySetter()
{
    if (g_theAutoAwaySetter == this)
        g_theAutoAwaySetter = nullptr;
}

AutoAwaySetter *AutoAwaySetter::GetInstance()
{
    return g_theAutoAwaySetter;
}

void AutoAwaySetter::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    SavePersistent(this);
}

void AutoAwaySetter::ScheduleCheck(uint32_t delayMs)
{
    m_checkPending = true;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<AutoAwaySetter>(this, &AutoAwaySetter::CheckAway), delayMs, false);
}

// A hide while a check is pending returns before resetting the reference time, so the pending
// check measures from the last show or hide.
void AutoAwaySetter::OnMainFrameHidden(int)
{
    if (!m_enabled || m_checkPending)
        return;
    ScheduleCheck(kAwayAfterMs);
    m_referenceTime = plat::TickCount();
}

void AutoAwaySetter::OnMainFrameShown(int)
{
    if (!m_enabled)
        return;
    // Only an away status that this setter set is undone, and only if the user is still away.
    if (m_awaySetHere && m_hooks.ownStatus() == US_AWAY) {
        m_hooks.toggleAway();
        m_awaySetHere = false;
    }
    m_referenceTime = plat::TickCount();
}

void AutoAwaySetter::CheckAway()
{
    m_checkPending = false;
    if (!m_enabled || !m_hooks.isHidden())
        return;
    // Unsigned subtraction still gives the right span after the tick counter wraps. For example,
    // reference 600000 and now 1000000 give 400000, which is below 900000, so the next check comes
    // after 500000 ms.
    const uint32_t elapsed = plat::TickCount() - m_referenceTime;
    if (elapsed >= kAwayAfterMs) {
        // A user who is not online (already away, or offline) is left alone, and m_awaySetHere
        // stays false.
        if (m_hooks.ownStatus() == US_ONLINE) {
            m_hooks.toggleAway();
            m_awaySetHere = true;
        }
        return;
    }
    ScheduleCheck(kAwayAfterMs - elapsed);
}

bool AutoAwaySetter::ReadFrom(InputStream &in)
{
    uint8_t enabled = 0;
    // If the read fails, m_enabled keeps its current value. Any nonzero byte means enabled.
    if (!ReadValue(in, enabled))
        return false;
    m_enabled = enabled != 0;
    return true;
}

bool AutoAwaySetter::WriteTo(OutputStream &out) const
{
    return WriteValue(out, static_cast<uint8_t>(m_enabled ? 1 : 0));
}
