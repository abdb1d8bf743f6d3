// Watches every event of the program for window activation and deactivation
// and tells the activity tracker; never consumes an event.
#pragma once

#include <QObject>

class ActivityTracker;

class ActivityEventFilter : public QObject {
    Q_OBJECT
public:
    explicit ActivityEventFilter(ActivityTracker* tracker);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ActivityTracker* m_tracker;
};
