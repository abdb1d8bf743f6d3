// Shared helpers for the item store tests.
#pragma once

#include "qtclient/store/datastore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The store throws its programming errors as pointers; a test that provokes
// one frees it. True when exactly E* was thrown.
template <typename E>
bool ThrowsStoreError(const std::function<void()>& call)
{
    try {
        call();
    } catch (E* error) {
        delete error;
        return true;
    } catch (...) {
        // Another error: the expectation fails (its object leaks, which the
        // leak checker reports as well).
    }
    return false;
}

inline std::string Label(const Item& item)
{
    if (item.IsNull())
        return "null";
    return item.GetType().Name().toStdString() + ":" + item.toStdString();
}

inline std::vector<std::string> Labels(const ItemSet& set)
{
    std::vector<std::string> out;
    for (const Item& item : set)
        out.push_back(Label(item));
    return out;
}

inline std::vector<std::string> Labels(const ItemList& list)
{
    std::vector<std::string> out;
    for (const Item& item : list)
        out.push_back(Label(item));
    return out;
}

// Writes every event it hears into one shared journal, as "<tag> <what>".
class Recorder : public DataHandler {
public:
    Recorder(std::vector<std::string>& journal, std::string tag) : m_journal(journal), m_tag(std::move(tag)) {}

    void OnItem(const Item& item) { m_journal.push_back(m_tag + " " + Label(item)); }
    void OnConnection(const ConnectionInfo& c)
    {
        m_journal.push_back(m_tag + " " + Label(c.first) + " " + Label(c.second));
    }

    EventHandler<Recorder, Item>* ItemHandler() { return new EventHandler<Recorder, Item>(this, &Recorder::OnItem); }
    EventHandler<Recorder, ConnectionInfo>* ConnectionHandler()
    {
        return new EventHandler<Recorder, ConnectionInfo>(this, &Recorder::OnConnection);
    }

private:
    std::vector<std::string>& m_journal;
    std::string m_tag;
};

// Calls a function with each event; for handlers that change the store.
class Callback : public DataHandler {
public:
    std::function<void(const Item&)> onItem;
    std::function<void(const ConnectionInfo&)> onConnection;

    void OnItem(const Item& item)
    {
        if (onItem)
            onItem(item);
    }
    void OnConnection(const ConnectionInfo& c)
    {
        if (onConnection)
            onConnection(c);
    }
    EventHandler<Callback, Item>* ItemHandler() { return new EventHandler<Callback, Item>(this, &Callback::OnItem); }
    EventHandler<Callback, ConnectionInfo>* ConnectionHandler()
    {
        return new EventHandler<Callback, ConnectionInfo>(this, &Callback::OnConnection);
    }
};

// What a ProbeHandler saw. Shared with the handler: the store may free a
// handler only when it ends itself, after the test body that made it has
// returned.
struct Probe {
    int calls = 0;
    bool deleted = false;
};
using ProbePtr = std::shared_ptr<Probe>;

// A handler whose calls and deletion the test can observe (deferred release).
template <typename Arg>
class ProbeHandler : public EventHandlerBase<Arg> {
public:
    ProbeHandler(DataHandler* owner, ProbePtr probe) : m_probe(std::move(probe)) { this->AttachTo(owner); }
    ~ProbeHandler() override { m_probe->deleted = true; }
    void Invoke(const Arg&) override { ++m_probe->calls; }

private:
    ProbePtr m_probe;
};

// The settings schema and a small user schema in a store of its own.
class StoreTest : public ::testing::Test {
protected:
    StoreTest()
        : global(store.CreateType("global", TypeKind::Entity, true)),
          globalValue(store.CreateType("global_value", TypeKind::Value, true)),
          user(store.CreateType("user", TypeKind::Entity, true)),
          isOnline(store.CreateType("is_online", TypeKind::Value, true)),
          room(store.CreateType("room", TypeKind::Entity, false))
    {
        global.Relate(globalValue, 1, 0);
        user.Relate(isOnline, 1, 0);
    }

    ScopedDataStore store;
    Type& global;
    Type& globalValue;
    Type& user;
    Type& isOnline;
    Type& room;
};
