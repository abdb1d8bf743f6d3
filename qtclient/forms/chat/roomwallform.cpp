/*
 * Shows one room's wall: every post of the room, as an HTML table built from the store and ordered
 * by each post's order number, above a line for posting a new one. The view is rebuilt from the
 * store whenever a post of the room, its author, text or order changes, and once when the form is
 * made. Posting goes to the server only when it is logged in. The destructor removes the form's
 * room_wall_form item, through which the rooms page finds an open wall.
 */
#include "qtclient/forms/chat/roomwallform.h"

#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

RoomWallForm::RoomWallForm(const QString& room, QWidget* parent) : QWidget(parent), m_room(room)
{
    setObjectName(QStringLiteral("RoomWallForm"));
    resize(511, 331);
    setWindowTitle(tr("Form"));
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout();
    outer->addLayout(column);
    m_view = new QTextBrowser(this);
    m_view->setObjectName(QStringLiteral("wallView"));
    // The view shows what others posted: a link opens outside, never in it.
    m_view->setOpenLinks(false);
    // Clicked links go to the system's handler for the URL.
    connect(m_view, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    column->addWidget(m_view);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("wallEdit"));
    column->addWidget(m_entry);
    // Fills the view before subscribing, so a wall shown at once has the posts the store holds.
    Refresh();

    DataStore& store = DataStore::Instance();
    EventPath* path = EventPath::FromType(store, "room_ticker");
    // The subscription follows only this room's posts and, for each, its author, text and order.
    EventPath::StepToItem(path, store["room"][room], MaskRelated);
    EventPath::Step(path, "user", MaskRelated);
    EventPath::Step(path, "room_ticker_text", MaskRelated);
    EventPath::Step(path, "room_ticker_order", MaskRelated);
    store.Subscribe(path, new EventHandler<RoomWallForm, Item>(this, &RoomWallForm::OnTickerChanged));
    connect(m_entry, &QLineEdit::returnPressed, this, &RoomWallForm::OnEnterPressed);
}

RoomWallForm::~RoomWallForm()
{
    // With the item gone, the rooms page finds no open wall for the room and makes a new one on
    // request.
    if (Type* forms = DataStore::Instance().FindType("room_wall_form"))
        forms->FindItem(ItemKey::FromPointer(this)).Remove();
}

QString RoomWallForm::WallHtml(const Item& room)
{
    // Posts are ordered by their room_ticker_order number.
    const ItemList tickers = ItemSet::SortedByNumber(room.Related("room_ticker"), "room_ticker_order", false);
    const QString colour = ChatRenderer::Colour("chat_username");
    QString html = QStringLiteral("<table>");
    int row = 0;
    for (const Item& ticker : tickers) {
        // Rows alternate white and grey: the first post white, the second grey, and so on.
        html += row++ % 2 == 0 ? QStringLiteral("<tr width=\"%100\"><td bgcolor=#ffffff>")
                               : QStringLiteral("<tr width=\"%100\"><td bgcolor=#d3d3d3>");
        // Both post text and author are escaped, as both come from other users.
        html += QStringLiteral("<b><big>") + ChatRenderer::Escape(ticker.Get("room_ticker_text").toQString()) +
                QStringLiteral("</big></b><font color=\"") + colour.toHtmlEscaped() + QStringLiteral("\"> -") +
                ChatRenderer::Escape(ticker.Get("user").toQString()) + QStringLiteral("</font>");
        html += QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

void RoomWallForm::Refresh()
{
    // Painting is held off through clear and append, so the view never shows an empty or
    // half-built wall.
    m_view->setUpdatesEnabled(false);
    m_view->clear();
    m_view->append(WallHtml(DataStore::Instance()["room"][m_room]));
    QTextCursor cursor = m_view->textCursor();
    // The cursor is put back at the start, so the view opens on the first post.
    cursor.setPosition(0);
    m_view->setTextCursor(cursor);
    m_view->setUpdatesEnabled(true);
}

void RoomWallForm::OnTickerChanged(const Item&)
{
    Refresh();
}

void RoomWallForm::OnEnterPressed()
{
    // Blank or whitespace-only text posts nothing.
    const QString text = m_entry->text().trimmed();
    if (text.isEmpty())
        return;
    // Offline the post would be dropped without a word; the line keeps it.
    Server* server = Server::Instance();
    if (!server || !server->IsLoggedIn()) {
        QMessageBox::information(this, tr("Room Wall"), tr("Must be online to post on the wall."), QMessageBox::Ok);
        return;
    }
    server->SendSetTicker(m_room, text);
    // The line is cleared only once the post was sent.
    m_entry->clear();
}
