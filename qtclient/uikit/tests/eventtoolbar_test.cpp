// The event tool bar: what an event does depending on whether the main window
// is active and the reporting widget's tab shown, which sound it plays, the
// icon blinking, and the buttons' life.
#include "qtclient/uikit/eventtoolbar.h"

#include "qtclient/uikit/tabwidget.h"
#include "uikit_test_support.h"

#include <QAction>
#include <QTabBar>
#include <QVBoxLayout>

#include <memory>

using uikittest::FakeHost;
using uikittest::RecordingSoundPlayer;

namespace {

// A window with a tab widget: the reporting widget sits on page 1, which is
// shown or not.
class EventToolBarTest : public uikittest::StoreFixture {
protected:
    // Event buttons are switched on before the first tool bar is made; the reporter sits on page
    // 1, and the window is shown so that the reporter's isVisible follows the current tab.
    EventToolBarTest()
    {
        SetGlobalSetting("show_event_buttons", "yes");
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        NewEventToolBar();
        layout->addWidget(events);
        tabs = new TabWidget(window.get());
        layout->addWidget(tabs);
        tabs->addTab(new QWidget, QStringLiteral("first"));
        reporter = new QWidget;
        tabs->addTab(reporter, QStringLiteral("chat"));
        window->show();
    }

    ~EventToolBarTest() override
    {
        g_quitting = true;
        window.reset();
    }

    // A fresh tool bar inside the window, as the main window holds it.
    void NewEventToolBar()
    {
        delete events;
        events = new EventToolBar(&host, window.get());
        events->SetSoundPlayer(std::make_unique<RecordingSoundPlayer>(&played));
    }

    // A bar left with only its placeholder still holds one action, so it counts as having no
    // buttons.
    QList<QAction*> Buttons() const
    {
        QList<QAction*> result;
        if (!events->IsPlaceholderOnly())
            result = events->actions();
        return result;
    }

    FakeHost host;
    QStringList played;
    std::unique_ptr<QWidget> window;
    EventToolBar* events = nullptr;
    TabWidget* tabs = nullptr;
    QWidget* reporter = nullptr;
};

struct ReactionCase {
    const char* name;
    bool mainWindowActive;
    bool tabShown;
    bool blinks;
    bool trayAndSound;
    bool button;
};

TEST_F(EventToolBarTest, ReactsByWindowActivityAndTabVisibility)
{
    // An active window with the tab shown does nothing at all; a hidden tab always brings a tray
    // message, a sound and a button; an inactive window always makes the icon blink.
    const ReactionCase cases[] = {
        {"active window, shown tab", true, true, false, false, false},
        {"active window, hidden tab", true, false, false, true, true},
        {"inactive window, shown tab", false, true, true, true, false},
        {"inactive window, hidden tab", false, false, true, true, true},
    };
    // Every kind falls back to this default file, so the cases that play expect it.
    m_store["event_sound"]["default"].Relate(m_store["event_sound_file"]["/sounds/default.wav"]);
    for (const ReactionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh tool bar.
        NewEventToolBar();
        host.trayMessages.clear();
        host.icons.clear();
        played.clear();
        host.active = c.mainWindowActive;
        tabs->setCurrentIndex(c.tabShown ? 1 : 0);
        // The previous case may have marked tab 1, so its colour is cleared before the event.
        tabs->tabBar()->setTabTextColor(1, QColor());
        ASSERT_EQ(reporter->isVisible(), c.tabShown);

        // Arguments: caption, icon, reporting widget, tray message, sound kind.
        events->AddEvent("Private Chat: bob", ":/icons/chat_icon", reporter, "bob says hi", "private_chat");

        EXPECT_EQ(events->IsIconAlertRunning(), c.blinks);
        EXPECT_EQ(events->AlertIcons(), c.blinks ? QStringList{":/icons/chat_icon"} : QStringList());
        EXPECT_EQ(host.trayMessages, c.trayAndSound ? QStringList{"bob says hi"} : QStringList());
        EXPECT_EQ(played, c.trayAndSound ? QStringList{"/sounds/default.wav"} : QStringList());
        EXPECT_EQ(Buttons().size(), c.button ? 1 : 0);
        EXPECT_EQ(events->isHidden(), !c.button);
        // The tab is marked wherever it is not the current one.
        EXPECT_EQ(tabs->tabBar()->tabTextColor(1) == QColor(Qt::blue), !c.tabShown);
    }
}

struct SoundCase {
    const char* name;
    const char* ownFile;     // nullptr: none chosen
    const char* defaultFile; // nullptr: none chosen
    const char* kind;
    QStringList played;
};

TEST_F(EventToolBarTest, PlaysTheKindsSoundElseTheDefaultOne)
{
    const SoundCase cases[] = {
        {"own file", "/s/room.wav", "/s/default.wav", "room_chat", {"/s/room.wav"}},
        {"only default", nullptr, "/s/default.wav", "room_chat", {"/s/default.wav"}},
        {"neither", nullptr, nullptr, "room_chat", {}},
        {"no sound kind", "/s/room.wav", "/s/default.wav", "", {}},
    };
    // The window is kept inactive so that every case reaches the sound step.
    host.active = false;
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The sound records are removed before each case so no earlier file is left to play.
        m_store["event_sound"].RemoveAllItems();
        if (c.ownFile)
            m_store["event_sound"]["room_chat"].Relate(m_store["event_sound_file"][c.ownFile]);
        if (c.defaultFile)
            m_store["event_sound"]["default"].Relate(m_store["event_sound_file"][c.defaultFile]);
        played.clear();
        events->AddEvent("Room: r", ":/icons/room_icon", reporter, QString(), c.kind);
        EXPECT_EQ(played, c.played);
    }
    // Asking for a kind makes its record, which the options page then offers.
    EXPECT_TRUE(m_store["event_sound"].FindItem("room_chat"));
}

TEST_F(EventToolBarTest, EventsBeforeStartUpEndsLeaveNoTrace)
{
    // Before start-up ends, the event must leave no blink, tray message, sound, button or tab
    // mark.
    host.initialized = false;
    host.active = false;
    m_store["event_sound"]["default"].Relate(m_store["event_sound_file"]["/s/default.wav"]);
    events->AddEvent("Download", ":/icons/download_icon", reporter, "done", "download");
    EXPECT_FALSE(events->IsIconAlertRunning());
    EXPECT_TRUE(host.trayMessages.isEmpty());
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(Buttons().isEmpty());
    EXPECT_NE(tabs->tabBar()->tabTextColor(1), QColor(Qt::blue));
}

TEST_F(EventToolBarTest, OneButtonPerWidgetUnlessEveryEventAsksForItsOwn)
{
    // Two events from the same widget share one button, yet each still gives a tray message.
    events->AddEvent("Downloads", ":/icons/download_icon", reporter, "a", "download");
    events->AddEvent("Downloads", ":/icons/download_icon", reporter, "b", "download");
    EXPECT_EQ(Buttons().size(), 1);
    EXPECT_EQ(host.trayMessages, (QStringList{"a", "b"}));

    // The last argument asks for a button of its own per event: one shared button plus two own
    // buttons make 3.
    events->AddEvent("alice is online", ":/icons/online_icon", reporter, "", "user_online", true);
    events->AddEvent("bob is online", ":/icons/online_icon", reporter, "", "user_online", true);
    EXPECT_EQ(Buttons().size(), 3);

    // Buttons off: none added, those shown stay.
    SetGlobalSetting("show_event_buttons", "no");
    events->AddEvent("carol is online", ":/icons/online_icon", reporter, "", "user_online", true);
    EXPECT_EQ(Buttons().size(), 3);
}

TEST_F(EventToolBarTest, AClickBringsTheWidgetToTheFrontAndTheLastClickHidesTheBar)
{
    events->AddEvent("Chat", ":/icons/chat_icon", reporter, "", "");
    ASSERT_EQ(Buttons().size(), 1);
    ASSERT_FALSE(events->isHidden());

    // The click makes the reporter's tab current, removes the button and its store records, and
    // leaves only the hidden placeholder.
    Buttons().first()->trigger();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(events->IsPlaceholderOnly());
    EXPECT_TRUE(events->isHidden());
    EXPECT_EQ(events->actions().size(), 1);
    EXPECT_EQ(m_store["event_toolbar_widget"].ItemCount(), 0);
    EXPECT_EQ(m_store["event_toolbar_action"].ItemCount(), 0);

    // The next button replaces the placeholder.
    tabs->setCurrentIndex(0);
    events->AddEvent("Chat", ":/icons/chat_icon", reporter, "", "");
    EXPECT_EQ(events->actions().size(), 1);
    EXPECT_FALSE(events->IsPlaceholderOnly());
}

TEST_F(EventToolBarTest, ClosingAWindowRemovesItsButtons)
{
    auto* other = new QWidget;
    tabs->addTab(other, QStringLiteral("other"));
    events->AddEvent("Chat", ":/icons/chat_icon", reporter, "", "", true);
    events->AddEvent("Chat", ":/icons/chat_icon", reporter, "", "", true);
    events->AddEvent("Other", ":/icons/info_icon", other, "", "");
    ASSERT_EQ(Buttons().size(), 3);

    const ItemKey address = ItemKey::FromPointer(reporter);
    // Deleting the reporter removes both of its own buttons and its widget record; the button of
    // the other widget stays.
    delete reporter;
    reporter = nullptr;
    EXPECT_EQ(Buttons().size(), 1);
    EXPECT_FALSE(m_store["event_toolbar_widget"].FindItem(address));

    // Clearing the last widget's events falls back to the hidden placeholder.
    events->ClearEvents(other);
    EXPECT_TRUE(events->IsPlaceholderOnly());
    EXPECT_TRUE(events->isHidden());
}

TEST_F(EventToolBarTest, TheIconBlinksThroughSortedIconsUntilTheFocusMoves)
{
    host.active = false;
    // Wishlist is added before download, and download comes twice.
    events->AddEvent("W", ":/icons/wishlist_icon", reporter, "", "");
    events->AddEvent("D", ":/icons/download_icon", reporter, "", "");
    events->AddEvent("D", ":/icons/download_icon", reporter, "", "");
    ASSERT_TRUE(events->IsIconAlertRunning());
    // Icons set while adding the events are dropped, so only the ticks are counted.
    host.icons.clear();
    for (int tick = 0; tick < 6; ++tick)
        events->OnIconAlertTimeout();
    // Each icon is shown once per round in sorted order, download before wishlist despite the
    // order of adding, and every round ends with the status icon.
    EXPECT_EQ(host.icons, (QStringList{":/icons/download_icon", ":/icons/wishlist_icon", "status",
                                       ":/icons/download_icon", ":/icons/wishlist_icon", "status"}));

    host.icons.clear();
    // A focus move ends the blinking and puts back the status icon once; a later tick changes
    // nothing.
    events->onApplicationFocusChanged(nullptr, reporter);
    EXPECT_FALSE(events->IsIconAlertRunning());
    EXPECT_EQ(host.icons, QStringList{"status"});
    events->OnIconAlertTimeout();
    EXPECT_EQ(host.icons, QStringList{"status"});
}

} // namespace
