// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, a terminal
// closing, a service manager stopping us) into a normal quit, so that the
// program shuts down through the main window's destructor and saves its data
// like any other quit.
//
// A modal dialog runs an event loop of its own, inside the main one or, at the
// first start, before the main one has begun. On a signal every open modal
// dialog is closed as if declined, and every running loop ends; a dialog
// opened afterwards returns at once. The program then skips its main loop when
// the signal came before it (IsTerminationRequested).
//
// The signal handler only writes one byte into a pipe; the GUI thread reads it
// through a socket notifier and acts there, where everything is safe to call.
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
    // Whether a signal has arrived: the program is to end.
    bool IsTerminationRequested() const { return m_requested; }

signals:
    // Emitted on the GUI thread, once per signal received, before the quit.
    void terminationRequested(int signalNumber);

private slots:
    void onSignalPending();

private:
    // Declines every open modal dialog, the topmost first.
    static void CloseModalDialogs();

    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};

#endif
