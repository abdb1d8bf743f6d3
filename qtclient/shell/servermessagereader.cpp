/*
 * Every field read goes through one guarded step that stops reading at the first failure and gives
 * default values from then on. A handler can therefore read all its fields in order and test ok()
 * only where the shape of the body decides something. The serverstore helpers work on the
 * DataStore singleton: Named creates, Find only looks, and flags and values are relations to items
 * of a named type.
 */
#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QDateTime>

template <typename T, typename ReadFn>
T ServerMessageReader::take(ReadFn read)
{
    // A failed read leaves the value empty, or for a list the items it read
    // completely; the stream readers never assign a field they could not
    // read whole.
    T value{};
    // Once m_ok is false the read is not even attempted. The stream stays where the first failure
    // left it, and every later field gets the T{} made above.
    if (m_ok && !read(value))
        m_ok = false;
    return value;
}

quint8 ServerMessageReader::u8()
{
    return take<quint8>([this](quint8& v) { return m_body.readNumber(v); });
}

quint16 ServerMessageReader::u16()
{
    return take<quint16>([this](quint16& v) { return m_body.readNumber(v); });
}

quint32 ServerMessageReader::u32()
{
    return take<quint32>([this](quint32& v) { return m_body.readNumber(v); });
}

QString ServerMessageReader::str()
{
    return take<QString>([this](QString& v) { return m_body.readQString(v); });
}

UserStats ServerMessageReader::stats()
{
    // Field by field: a record cut short keeps the fields before the cut.
    UserStats stats;
    stats.m_averageSpeed = u32();
    // This field is read as a quint64 through take, since the reader has no 64-bit method. It
    // shares the same failure state as the u32 fields, so a cut here also empties the two fields
    // after it.
    stats.m_secondField = take<quint64>([this](quint64& v) { return m_body.readNumber(v); });
    stats.m_sharedFileCount = u32();
    stats.m_fourthField = u32();
    return stats;
}

std::list<QString> ServerMessageReader::strList()
{
    return take<std::list<QString>>([this](std::list<QString>& v) { return m_body.readStringList(v); });
}

std::set<QString> ServerMessageReader::strSet()
{
    return take<std::set<QString>>([this](std::set<QString>& v) { return m_body.readStringSet(v); });
}

std::list<quint32> ServerMessageReader::u32List()
{
    return take<std::list<quint32>>([this](std::list<quint32>& v) { return m_body.readNumberList(v); });
}

std::list<UserStats> ServerMessageReader::statsList()
{
    return take<std::list<UserStats>>([this](std::list<UserStats>& v) { return m_body.readUserStatsList(v); });
}

StringPairList ServerMessageReader::strPairList()
{
    return take<StringPairList>([this](StringPairList& v) { return m_body.readStringPairList(v); });
}

StringNumberList ServerMessageReader::strNumberList()
{
    return take<StringNumberList>([this](StringNumberList& v) { return m_body.readStringNumberList(v); });
}

UserAddressList ServerMessageReader::userAddressList()
{
    return take<UserAddressList>([this](UserAddressList& v) { return m_body.readUserAddressList(v); });
}

namespace serverstore {

Item Named(const char* typeName, const QString& name)
{
    return DataStore::Instance()[typeName][name];
}

Item Find(const char* typeName, const QString& name)
{
    Type* type = DataStore::Instance().FindType(typeName);
    // FindType gives null for an unknown type, and then a default Item is returned. That Item is
    // the null result callers test with !item.
    return type ? type->FindItem(name) : Item();
}

void SetFlag(const Item& item, const char* flagType)
{
    // An item that already has the flag is left untouched.
    if (!item.Has(flagType))
        item.Ensure(flagType);
}

void ClearFlag(const Item& item, const char* flagType)
{
    item.ClearRelated(flagType);
}

void SetValue(const Item& item, const char* valueType, const ItemKey& value)
{
    // The value item is looked up in the value type by its key and created when missing, so equal
    // values share one item.
    item.Relate(DataStore::Instance()[valueType][value]);
}

QString NowText()
{
    // Qt::TextDate is QDateTime's fixed text form, independent of the locale.
    return QDateTime::currentDateTime().toString(Qt::TextDate);
}

void RemoveSetting(const ItemKey& key)
{
    Type* global = DataStore::Instance().FindType("global");
    // With no global type there is no setting to remove. Otherwise only the global_value relation
    // is cleared, and the setting's own item stays.
    if (global)
        global->FindItem(key).ClearRelated("global_value");
}

bool HasTypes(std::initializer_list<const char*> names)
{
    const DataStore& store = DataStore::Instance();
    // The loop stops at the first missing name; an empty list gives true.
    for (const char* name : names) {
        if (!store.FindType(name))
            return false;
    }
    return true;
}

} // namespace serverstore
