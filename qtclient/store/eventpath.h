// Subscription patterns: a small tree over the store whose root names a type
// (any item of it) or one item, and whose nodes are steps to related types or
// items. DataStore::Subscribe takes the root and a handler; the handler is
// called with the root item when a relation of a firing step is made or
// broken and the rest of the pattern holds at that moment.
//
//   EventPath* root = EventPath::FromType(store, "user");
//   EventPath::Step(root, "is_online", MaskRelatedOnly);
//   store.Subscribe(root, new EventHandler<Form, Item>(this, &Form::OnOnline));
#pragma once

#include "qtclient/store/item.h"
#include "qtclient/store/itemkey.h"

#include <QByteArray>

#include <utility>
#include <vector>

class DataStore;
class Type;

// The kind of one step (the relation between a node and its parent): which
// changes of it fire, and how it counts as a condition when another step
// fires.
enum EventMask : int {
    MaskRelated = 0,       // fires when made; holds while a matching partner exists
    MaskPresent = 1,       // never fires; holds like MaskRelated
    MaskRelatedOnly = 2,   // fires when made; never holds as a condition
    MaskUnrelated = 3,     // fires when broken; holds while no partner matches
    MaskAbsent = 4,        // never fires; holds like MaskUnrelated
    MaskUnrelatedOnly = 5, // fires when broken; never holds as a condition
};

class EventPath {
public:
    EventPath(const EventPath&) = delete;
    EventPath& operator=(const EventPath&) = delete;
    // Deletes the children (a root owns its whole pattern).
    ~EventPath();

    // Unbound root over every item of the named type (throws
    // TypeNotFoundException* for a name of no type).
    static EventPath* FromType(DataStore& store, const ItemKey& typeName);
    // Root bound to the item's type and name: an item removed and made again
    // under the same name still matches.
    static EventPath* FromItem(const Item& item);
    // Unbound child of the named type under parent, entered in the parent's
    // children with the mask.
    static EventPath* Step(EventPath* parent, const ItemKey& typeName, EventMask mask);
    // Child bound to the item under parent.
    static EventPath* StepToItem(EventPath* parent, const Item& item, EventMask mask);

    EventPath* Parent() const { return m_parent; }
    EventMask Mask() const { return m_mask; }
    Type& GetType() const { return *m_type; }
    bool IsBound() const { return m_bound; }
    const QByteArray& BoundName() const { return m_name; }
    const std::vector<std::pair<EventPath*, EventMask>>& Children() const { return m_children; }

private:
    EventPath(DataStore* store, EventPath* parent, EventMask mask, Type* type, bool bound, const QByteArray& name);

    DataStore* m_store;
    EventPath* m_parent;
    EventMask m_mask;
    Type* m_type;
    bool m_bound;
    QByteArray m_name;
    std::vector<std::pair<EventPath*, EventMask>> m_children;
};
