// EventToolBar: tells the user that something happened in a window they are
// not looking at.
//
// A window calls AddEvent. Depending on whether the main window is active and
// the reporting widget visible, the tool bar marks the widget's tabs, makes
// the application icon blink between the event icons and the status icon,
// shows a tray message, plays the kind's sound (or the "default" sound) and
// adds a button that brings the widget to the front:
//
//   main window | widget  | icon blinks | tray + sound | button
//   active      | visible | no          | no           | no
//   active      | hidden  | no          | yes          | yes
//   inactive    | visible | yes         | yes          | no
//   inactive    | hidden  | yes         | yes          | yes
//
// Buttons are tied to their widget by its full 64-bit address and dropped
// when the widget is destroyed.
#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <set>

class SoundPlayer;
class UiHost;

class EventToolBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kIconAlertIntervalMs = 1000;

    // Publishes the instance, declares the item types (event_sound and
    // event_sound_file persistent) and starts hidden. host may be null only
    // in tests that raise no events.
    explicit EventToolBar(UiHost* host, QWidget* parent = nullptr);
    ~EventToolBar() override;

    static EventToolBar* Instance();

    void AddEvent(const QString& buttonText, const QString& iconPath, QWidget* widget, const QString& trayMessage,
                  const QString& soundKind, bool alwaysAddButton = false);
    // Removes all buttons of the widget.
    void ClearEvents(QWidget* widget);

    // Replaces the sound player (the system player by default).
    void SetSoundPlayer(std::unique_ptr<SoundPlayer> player);
    // The file a kind plays: its own, else the "default" kind's, else empty.
    // Creates the kind's event_sound item when missing.
    static QString SoundFileFor(const QString& soundKind);

    bool IsPlaceholderOnly() const { return placeholderOnly; }
    QStringList AlertIcons() const;
    int AlertIndex() const { return alertIndex; }
    bool IsIconAlertRunning() const { return alertTimer.isActive(); }

public slots:
    void onActionTriggered();
    void onWidgetDestroyed(QObject* ip_object);
    void OnIconAlertTimeout();
    void onApplicationFocusChanged(QWidget* ip_old, QWidget* ip_new);

private:
    void ClearEventsOf(const QObject* widget);
    void AddPlaceholderIfEmpty();

    UiHost* m_host;
    std::unique_ptr<SoundPlayer> m_soundPlayer;
    bool placeholderOnly = false;
    std::set<QString> alertIcons;
    int alertIndex = 0;
    QTimer alertTimer;
};
