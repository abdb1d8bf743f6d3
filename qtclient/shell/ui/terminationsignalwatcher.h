// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, a terminal
// closing, a service manager stopping us) into a normal quit of the event
// loop, so that the program shuts down through the main window's destructor
// and saves its data like any other quit.
//
// The signal handler only writes one byte into a pipe; the GUI thread reads it
// through a socket notifier and quits there, where everything is safe to call.
#ifndef MARLPINE_QTCLIENT_SHELL_UI_TERMINATIONSIGNALWATCHER_H
#define MARLPINE_QTCLIENT_SHELL_UI_TERMINATIONSIGNALWATCHER_H

#include <QObject>

class QSocketNotifier;

class TerminationSignalWatcher : public QObject {
    Q_OBJECT
public:
    // One watcher per process; installs the handlers, and the destructor puts
    // back the default action.
    explicit TerminationSignalWatcher(QObject* parent = nullptr);
    ~TerminationSignalWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // Emitted on the GUI thread, once per signal received, before the quit.
    void terminationRequested(int signalNumber);

private slots:
    void onSignalPending();

private:
    QSocketNotifier* m_notifier = nullptr;
};

#endif
