// EventHandler<Target, Arg>: calls a member function of a DataHandler
// subscriber. Arg is Item (item events and path subscriptions) or
// ConnectionInfo (relation events).
//
//   userType.itemAddedHandlers.Insert(
//       new EventHandler<UserListForm, Item>(this, &UserListForm::OnUserAdded));
#pragma once

#include "qtclient/store/datahandler.h"

template <typename Target, typename Arg>
class EventHandler : public EventHandlerBase<Arg> {
public:
    using Member = void (Target::*)(const Arg&);

    // Target must derive from DataHandler: its destruction disables the handler.
    EventHandler(Target* target, Member member) : m_target(target), m_member(member)
    {
        this->AttachTo(static_cast<DataHandler*>(target));
    }

    void Invoke(const Arg& arg) override
    {
        // A copy, so the handler may destroy whatever the argument referred to.
        const Arg copy = arg;
        (m_target->*m_member)(copy);
    }

private:
    Target* m_target;
    Member m_member;
};
