// Subscribers of the item store and the callback objects they own.
//
// A subscriber derives from DataHandler and makes EventHandler objects
// (eventhandler.h) with itself as target. Each handler is then registered in
// exactly one place: a listener set (HandlerSet, one per event of a Type or
// of the DataStore) or a path subscription (DataStore::Subscribe). From then
// on the store owns and deletes it; the subscriber only ever disables it, by
// being destroyed. This keeps the destruction of a window free of store work:
// the store drops disabled handlers the next time it meets them, and never
// while a notification in progress still holds them.
#pragma once

#include <vector>

class DataHandler;
class DataStore;

class EventHandlerRoot {
public:
    EventHandlerRoot() = default;
    EventHandlerRoot(const EventHandlerRoot&) = delete;
    EventHandlerRoot& operator=(const EventHandlerRoot&) = delete;
    // Leaves the owner's set when the store deletes a handler whose owner
    // still lives (at the store's end).
    virtual ~EventHandlerRoot();

    // Set once the owning DataHandler is destroyed; a disabled handler is
    // never called again.
    bool disabled = false;

protected:
    // Enters the handler into the owner's set.
    void AttachTo(DataHandler* owner);

private:
    friend class DataHandler;
    friend class DataStore;
    DataHandler* m_owner = nullptr;
    // Taken out of its set and waiting for deletion by the store.
    bool m_released = false;
};

template <typename Arg>
class EventHandlerBase : public EventHandlerRoot {
public:
    virtual void Invoke(const Arg& arg) = 0;
};

// Base of every object that subscribes to the store.
class DataHandler {
public:
    DataHandler() = default;
    DataHandler(const DataHandler&) = delete;
    DataHandler& operator=(const DataHandler&) = delete;
    // Disables every handler this object owns; deletes none of them.
    virtual ~DataHandler();

private:
    friend class EventHandlerRoot;
    std::vector<EventHandlerRoot*> m_handlers;
};

// One listener set: handlers called in insertion order with every event of
// one kind. Insert a newly made handler; the set owns it from then on.
template <typename Arg>
class HandlerSet {
public:
    HandlerSet() = default;
    HandlerSet(const HandlerSet&) = delete;
    HandlerSet& operator=(const HandlerSet&) = delete;
    ~HandlerSet()
    {
        for (EventHandlerBase<Arg>* handler : m_handlers)
            delete handler;
    }

    void Insert(EventHandlerBase<Arg>* handler)
    {
        if (handler)
            m_handlers.push_back(handler);
    }
    // Handlers still filed, disabled ones included until the store meets them.
    int Size() const { return int(m_handlers.size()); }
    bool IsEmpty() const { return m_handlers.empty(); }

private:
    friend class DataStore;
    std::vector<EventHandlerBase<Arg>*> m_handlers;
};
