#include "qtclient/app/privatemessagestore.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

#include <QDateTime>

PrivateMessageStore::PrivateMessageStore()
{
    DataStore& store = DataStore::Instance();
    Type& message = store.CreateType("private_message", TypeKind::Entity, true);
    Type& time = store.CreateType("private_message_time", TypeKind::Value, true);
    Type& text = store.CreateType("private_message_text", TypeKind::Value, true);
    Type& direction = store.CreateType("private_message_direction", TypeKind::Value, true);
    Type& node = store.CreateType("message_list_node", TypeKind::Entity, true);
    message.Relate(time, 1, 0);
    message.Relate(text, 1, 0);
    message.Relate(direction, 1, 0);
    message.Relate(store["user"], 1, 0);
    store["user"].Relate(node, 0, 0);
    DataSaver* saver = DataSaver::Instance();
    saver->AddPersistentType("private_message");
    saver->AddPersistentRelation("private_message_time", "private_message");
    saver->AddPersistentRelation("private_message_text", "private_message");
    saver->AddPersistentType("private_message_direction");
    saver->AddPersistentRelation("user", "private_message");
}

Item PrivateMessageStore::StoreReceived(const QString& user, const QString& text, time_t time)
{
    return Store(user, text, QString::number(qint32(time)), "from");
}

Item PrivateMessageStore::StoreSent(const QString& user, const QString& text)
{
    return Store(user, text, QString::number(quint32(QDateTime::currentSecsSinceEpoch())), "to");
}

Item PrivateMessageStore::Store(const QString& user, const QString& text, const QString& time, const char* direction)
{
    // A record with no user would list a conversation with nobody.
    if (user.isEmpty())
        return Item();
    DataStore& store = DataStore::Instance();
    const Item record = store["private_message"].NewItem();
    record.Relate(store["user"][user]);
    record.Relate(store["private_message_time"][time]);
    record.Relate(store["private_message_text"][text]);
    record.Relate(store["private_message_direction"][direction]);
    emit MessageStored(record);
    return record;
}
