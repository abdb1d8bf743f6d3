// Calls a named slot of an object once after a delay, folding repeated
// requests for the same object and slot into the call already pending, so
// that a burst of events triggers one expensive reaction.
#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <utility>

class QTimer;

class DelayedInvoker : public QObject {
    Q_OBJECT
public:
    // Sets the process-wide pointer.
    explicit DelayedInvoker(QObject* parent = nullptr);
    ~DelayedInvoker() override;

    static DelayedInvoker* Instance();

    // Calls slot on target after delayMs milliseconds unless a call of that
    // slot on that target is already pending. The slot is given as for a
    // string-based connect, with the slot prefix: "1Sort()" (SLOT(Sort())).
    void Invoke(QObject* target, const QString& slot, int delayMs);

    // Whether a call of slot on target is waiting.
    bool IsPending(QObject* target, const QString& slot) const;

public slots:
    void OnTimeout();

private slots:
    void OnTargetDestroyed(QObject* target);

private:
    using Call = std::pair<QObject*, QString>;
    std::map<Call, QTimer*> m_pendingCalls;
    std::map<QTimer*, Call> m_timers;

    static DelayedInvoker* s_instance;
};
