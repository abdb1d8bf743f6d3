// Incoming private messages (each acknowledged to the server), administrator
// messages, searches passed on by the server, the wish-list interval and
// related searches.
#include "qtclient/shell/serverincomingtext.h"

#include "qtclient/shell/server.h"

#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemset.h"

using namespace serverstore;

ServerIncomingText::ServerIncomingText(Server& server) : m_server(server) {}

void ServerIncomingText::HandleMessageUser(MemStream& body)
{
    ServerMessageReader in(body);
    const quint32 id = in.u32();
    // Without its id a message cannot even be acknowledged.
    if (!in.ok())
        return;
    const quint32 time = in.u32();
    const QString sender = in.str();
    const QString text = in.str();
    const quint8 spontaneous = in.u8();
    const bool complete = in.ok();

    MemStream ack;
    ack.writeNumber<quint32>(SM_MESSAGE_ACKED);
    ack.writeNumber<quint32>(id);

    // A message cut short is acknowledged (the server would otherwise offer
    // it again at every log-in) but not shown.
    if (complete) {
        const Item senderItem = Find("user", sender);
        if (!senderItem || !senderItem.Has("is_ignored"))
            emit m_server.PrivateChat(sender, text, static_cast<time_t>(time), spontaneous != 0);
    }
    m_server.Send(ack);
    if (complete && text.contains(QLatin1String("privileges"), Qt::CaseSensitive))
        m_server.SendGetOwnPrivilegesStatus();
}

void ServerIncomingText::HandleAdminMessage(MemStream& body)
{
    ServerMessageReader in(body);
    const QString text = in.str();
    if (in.ok())
        emit m_server.AdminMessage(text);
}

void ServerIncomingText::HandleFileSearch(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const quint32 token = in.u32();
    const QString search = in.str();
    if (in.ok())
        emit m_server.DirectFileSearch(user, token, search);
}

void ServerIncomingText::HandleWishListWait(MemStream& body)
{
    ServerMessageReader in(body);
    const quint32 interval = in.u32();
    if (in.ok())
        emit m_server.WishListWait(interval);
}

void ServerIncomingText::HandleSearchCorrelations(MemStream& body)
{
    ServerMessageReader in(body);
    const QString search = in.str();
    const StringNumberList related = in.strNumberList();
    if (!in.ok())
        return;

    // The shares manager declares these types; without it there is nowhere
    // to keep the answer.
    if (HasTypes({"search_request_text", "search_correlation", "correlation_text", "correlation_rank"})) {
        DataStore& store = DataStore::Instance();
        const Item textItem = store["search_request_text"][search];
        ItemSet::RemoveItems(textItem.Related("search_correlation"));
        Type& correlationType = store["search_correlation"];
        for (const auto& entry : related) {
            const Item correlation = correlationType.NewItem();
            textItem.Relate(correlation);
            SetValue(correlation, "correlation_text", entry.first);
            SetValue(correlation, "correlation_rank", ItemKey(static_cast<qint32>(entry.second)));
        }
    }
    emit m_server.SearchCorrelations(search);
}
