#pragma once

// Turns the own status away when the main window has stayed hidden in the
// tray for 15 minutes, and online again when it is shown, if it was this
// setter that made the user away. One option, "autoaway", on by default.
// Window thread only: the main frame's events and the pump's timed calls.

#include "classic/core/event.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <functional>

enum UserStatus : int32_t;

class AutoAwaySetter : public Weakable, public Persistent {
public:
    static constexpr uint32_t kAwayAfterMs = 900000;
    static constexpr const char *kPersistenceKey = "autoaway";

    // What the setter reads and changes: the own status and the away toggle
    // (the user status manager's), and whether the main frame is hidden in
    // the tray (its owner's). Every member is required.
    struct Hooks {
        std::function<UserStatus()> ownStatus;
        std::function<void()> toggleAway;
        std::function<bool()> isHidden;
    };

    // Registers "autoaway"; becomes the instance. The owner of the main
    // frame connects its hidden and shown events to OnMainFrameHidden and
    // OnMainFrameShown, or calls them.
    explicit AutoAwaySetter(Hooks hooks);
    ~AutoAwaySetter() override;
    AutoAwaySetter(const AutoAwaySetter &) = delete;
    AutoAwaySetter &operator=(const AutoAwaySetter &) = delete;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    bool IsCheckPending() const { return m_checkPending; }
    bool IsAwaySetHere() const { return m_awaySetHere; }

    void OnMainFrameHidden(int);
    void OnMainFrameShown(int);
    // The timed check; runs from the pump.
    void CheckAway();

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static AutoAwaySetter *GetInstance();

private:
    void ScheduleCheck(uint32_t delayMs);

    bool m_enabled = true;
    uint32_t m_referenceTime = 0;
    bool m_checkPending = false;
    bool m_awaySetHere = false;
    Hooks m_hooks;
};
