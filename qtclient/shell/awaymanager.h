// AwayManager: whether the client presents the user to the network as
// available or away.
//
// The user switches it with the status button; the client also switches it
// when the application object declares the user idle and back, if the user
// allows that (auto_away_on_idle). A status chosen by hand is never undone by
// idleness or activity. Every change is written to the setting
// availability_status, sent to the server (SM_SET_STATUS, dropped while not
// logged in) and announced with AwaySet; after every log-in an away status
// is sent again.
//
// Wiring: the one manager (Instance()) connects itself at construction to the
// server connection's Connected and to the application object's
// UserActivityIdle() and UserActivityResumed() signals, looked up by name on
// QCoreApplication::instance(), so this library needs no widgets. An object
// made later, or another source of these signals, is connected with
// ConnectActivitySource / ConnectServer.
#pragma once

#include <QObject>

class Server;

class AwayManager : public QObject {
    Q_OBJECT
public:
    // The one manager, created (without parent) on the first call and kept
    // for the rest of the run.
    static AwayManager* Instance();

    // Writes the defaults availability_status "available" and
    // auto_away_on_idle "yes" (the client data file, loaded later, replaces
    // them) and connects to the application object and the server connection
    // that exist now. Tests make their own; the program uses Instance().
    AwayManager();

    // Connects UserActivityIdle() and UserActivityResumed() of the object,
    // when it has them; returns whether it did.
    bool ConnectActivitySource(QObject* source);
    void ConnectServer(Server* server);

    // The user's choice (the status button).
    void ApplyAvailabilityStatus(bool away);
    bool IsAway() const;
    void SetAutoAwayOnIdle(bool enabled);
    bool IsAutoAwayOnIdle() const;
    bool IsAwayByHand() const { return m_awayByHand; }

signals:
    // After every change of status made here; true: now away.
    void AwaySet(bool i_away);

public slots:
    // After every log-in: an away status is told to the server again.
    void OnConnected();
    void OnUserActivityIdle();
    void OnUserActivityResumed();

private:
    // Stores, sends and announces a status.
    void SetStatus(bool away);

    bool m_awayByHand = false;
};
