#include "qtclient/store/datahandler.h"

#include <algorithm>

EventHandlerRoot::~EventHandlerRoot()
{
    // A disabled handler's owner is gone; a live one may still be there when
    // the store ends first.
    if (m_owner && !disabled) {
        auto& set = m_owner->m_handlers;
        set.erase(std::remove(set.begin(), set.end(), this), set.end());
    }
}

void EventHandlerRoot::AttachTo(DataHandler* owner)
{
    m_owner = owner;
    if (owner)
        owner->m_handlers.push_back(this);
}

DataHandler::~DataHandler()
{
    for (EventHandlerRoot* handler : m_handlers) {
        handler->disabled = true;
        handler->m_owner = nullptr;
    }
}
