// Decides when the support prompt is due: every two weeks, never for a
// supporter or a user who declined for good.
#pragma once

#include "qtclient/store/datahandler.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class SupportMarlpinePopupManager : public QObject, public DataHandler {
    Q_OBJECT
public:
    explicit SupportMarlpinePopupManager(QObject* parent = nullptr);
    ~SupportMarlpinePopupManager() override;

    static SupportMarlpinePopupManager* Instance();

    // The clock the schedule reads; replaced in tests.
    using Clock = std::function<QDateTime()>;
    static void SetClock(Clock clock);

    void ShowPopupIfDue();
    void PostponePopup();
    void DisablePopup();

public slots:
    void onApplicationWindowActivated();

private:
    static SupportMarlpinePopupManager* s_instance;
};
