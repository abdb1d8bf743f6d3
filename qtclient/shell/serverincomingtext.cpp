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
    // A message cut short is acknowledged with what could be read (id 0 when
    // even the id is missing) and shown only when it names its sender: a
    // message from nobody would open a chat with no name, be stored and make
    // every later start ask the server to watch user "".
    const quint32 id = in.u32();
    const quint32 time = in.u32();
    const QString sender = in.str();
    const QString text = in.str();
    const quint8 spontaneous = in.u8();

    MemStream ack;
    ack.writeNumber<quint32>(SM_MESSAGE_ACKED);
    ack.writeNumber<quint32>(id);

    const Item senderItem = Find("user", sender);
    if (!sender.isEmpty() && (!senderItem || !senderItem.Has("is_ignored")))
        emit m_server.PrivateChat(sender, text, static_cast<time_t>(time), spontaneous != 0);
    m_server.Send(ack);
    if (text.contains(QLatin1String("privileges"), Qt::CaseSensitive))
        m_server.SendGetOwnPrivilegesStatus();
}

void ServerIncomingText::HandleAdminMessage(MemStream& body)
{
    ServerMessageReader in(body);
    emit m_server.AdminMessage(in.str());
}

void ServerIncomingText::HandleFileSearch(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const quint32 token = in.u32();
    const QString search = in.str();
    emit m_server.DirectFileSearch(user, token, search);
}

void ServerIncomingText::HandleWishListWait(MemStream& body)
{
    ServerMessageReader in(body);
    emit m_server.WishListWait(in.u32());
}

void ServerIncomingText::HandleSearchCorrelations(MemStream& body)
{
    ServerMessageReader in(body);
    const QString search = in.str();
    const StringNumberList related = in.strNumberList();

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
