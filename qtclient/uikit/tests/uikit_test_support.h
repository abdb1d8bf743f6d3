// What the UI kit's tests share: a store of their own with the setting types,
// a main window stand-in that records what the tool bars asked of it, a sound
// player that records what it was told to play, and a way to give a widget
// the keyboard focus in an active window.
#pragma once

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/uikit/soundplayer.h"
#include "qtclient/uikit/uihost.h"
#include "tests/support/qtprint.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace uikittest {

class FakeHost : public UiHost {
public:
    bool IsInitialized() const override { return initialized; }
    bool IsMainWindowActive() const override { return active; }
    void ShowTrayMessage(const QString& text) override { trayMessages << text; }
    void SetApplicationIcon(const QString& iconPath) override { icons << iconPath; }
    void UpdateStatusIcon() override { icons << QStringLiteral("status"); }

    bool initialized = true;
    bool active = true;
    QStringList trayMessages;
    QStringList icons;
};

class RecordingSoundPlayer : public SoundPlayer {
public:
    explicit RecordingSoundPlayer(QStringList* played) : m_played(played) {}
    void Play(const QString& path) override { *m_played << path; }

private:
    QStringList* m_played;
};

// A fresh store per test, with the setting types the tool bars read.
class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
    {
        g_quitting = false;
        DeclareSettingTypes(m_store);
    }
    ~StoreFixture() override { g_quitting = false; }

    ScopedDataStore m_store;
};

// Shows the window, makes it the active one and focuses the widget; true when
// the application reports the widget as its focus widget.
inline bool FocusIn(QWidget* window, QWidget* widget)
{
    if (!window->isVisible()) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
    }
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window))
            return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget() == widget;
}

} // namespace uikittest
