/*
 * Builds subscription pattern nodes: the factories pick the store, type and binding, and the
 * private constructor links each child into its parent, so the root owns the tree. Bound nodes
 * keep the item's name bytes rather than the item, and children share their parent's store.
 */
#include "qtclient/store/eventpath.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemrecord.h"

EventPath::EventPath(DataStore* store, EventPath* parent, EventMask mask, Type* type, bool bound,
                     const QByteArray& name)
    : m_store(store), m_parent(parent), m_mask(mask), m_type(type), m_bound(bound), m_name(name)
{
    // Registering here is what makes the parent's destructor delete this node along with it.
    if (parent)
        parent->m_children.emplace_back(this, mask);
}

EventPath::~EventPath()
{
    for (const auto& child : m_children)
        delete child.first;
}

EventPath* EventPath::FromType(DataStore& store, const ItemKey& typeName)
{
    return new EventPath(&store, nullptr, MaskRelated, &store.GetType(typeName), false, QByteArray());
}

EventPath* EventPath::FromItem(const Item& item)
{
    Type& type = item.GetType();
    return new EventPath(&type.Store(), nullptr, MaskRelated, &type, true, item.toByteArray());
}

EventPath* EventPath::Step(EventPath* parent, const ItemKey& typeName, EventMask mask)
{
    Type& type = parent->m_store->GetType(typeName);
    return new EventPath(parent->m_store, parent, mask, &type, false, QByteArray());
}

EventPath* EventPath::StepToItem(EventPath* parent, const Item& item, EventMask mask)
{
    return new EventPath(parent->m_store, parent, mask, &item.GetType(), true, item.toByteArray());
}
