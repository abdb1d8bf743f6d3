/*
 * Keeps one process-wide filter object and checks chat text against the filter_word items in the
 * store; a line found to match is announced through the ChatFiltered signal.
 */
#include "qtclient/app/chatfilter.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

ChatFilter* ChatFilter::s_instance = nullptr;

ChatFilter::ChatFilter(QObject* parent) : QObject(parent)
{
    s_instance = this;
}

ChatFilter::~ChatFilter()
{
    if (s_instance == this)
        s_instance = nullptr;
}

ChatFilter* ChatFilter::Instance()
{
    // The constructor stores the new object in s_instance, so the pointer returned below is that
    // object; it is made without a parent.
    if (!s_instance)
        new ChatFilter();
    return s_instance;
}

bool ChatFilter::IsFiltered(const QString& text)
{
    Type* words = DataStore::Instance().FindType("filter_word");
    if (!words)
        return false;
    const QString lowered = text.toLower();
    for (const Item& word : words->AllItems()) {
        const QString needle = word.toQString();
        // Words are skipped when empty, because every text contains the empty string.
        if (!needle.isEmpty() && lowered.contains(needle))
            return true;
    }
    return false;
}

void ChatFilter::NotifyFiltered(const QString& line)
{
    emit ChatFiltered(line);
}
