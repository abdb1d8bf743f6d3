// WishListSearcher: repeats the user's enabled wish-list searches on its own,
// one per period the server allows, in alphabetical order and round again.
// Its results reach the search window through the ordinary result path.
#pragma once

#include <QObject>
#include <QTimer>

class Server;

class WishListSearcher : public QObject {
    Q_OBJECT
public:
    // The server's period is held inside these bounds: a period of 0 would
    // search in a tight loop, and a huge one would overflow the timer.
    static constexpr qint64 kMinWaitSeconds = 10;
    static constexpr qint64 kMaxWaitMs = 2147483647;

    explicit WishListSearcher(Server* server, QObject* parent = nullptr);
    ~WishListSearcher() override;

    static WishListSearcher* Instance();
    QTimer* timer() { return &m_timer; }

    // The timer interval for a period the server sent, in milliseconds.
    static int IntervalMs(uint waitSeconds);

public slots:
    void OnWishListWait(uint i_waitPeriod);
    void OnSearchTimerTimeout();

private:
    Server* m_server;
    QTimer m_timer;
};
