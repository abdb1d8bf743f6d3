// RoomWallForm: a room's wall: the tickers its users posted, one per user,
// newest first, and a line to post the own one.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

class RoomWallForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    RoomWallForm(const QString& room, QWidget* parent = nullptr);
    // Removes its room_wall_form record, so the next "Room Wall" opens anew.
    ~RoomWallForm() override;

    void Refresh();
    // The wall's HTML for the room's tickers, newest first.
    static QString WallHtml(const Item& room);
    void OnTickerChanged(const Item& ticker);

    QTextBrowser* View() const { return m_view; }
    QLineEdit* Entry() const { return m_entry; }

public slots:
    void OnEnterPressed();

private:
    QString m_room;
    QTextBrowser* m_view = nullptr;
    QLineEdit* m_entry = nullptr;
};
