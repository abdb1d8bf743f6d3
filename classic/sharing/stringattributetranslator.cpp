/*
 * Keeps two id-to-text tables: m_current holds this run's texts and is what WriteTo saves under
 * "attrstrings", while m_stored is filled by ReadFrom from that save. GetStringId interns a text
 * under a counter that starts at 1, so 0 is free to mean no id, and a burst of new texts schedules
 * one delayed save. Translate reads an attribute's foreign id, looks up its text in the given
 * table or in m_stored, and replaces the value with this run's id for that text.
 */
#include "classic/sharing/stringattributetranslator.h"

#include "classic/core/functor.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"

namespace {
StringAttributeTranslator *g_theStringAttributeTranslator = nullptr;
}

StringAttributeTranslator::StringAttributeTranslator()
{
    g_theStringAttributeTranslator = this;
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("attrstrings", this);
}

StringAttributeTranslator::~StringAttributeTranslator()
{
    if (g_theStringAttributeTranslator == this)
        g_theStringAttributeTranslator = nullptr;
}

StringAttributeTranslator *StringAttributeTranslator::GetInstance()
{
    return g_theStringAttributeTranslator;
}

int32_t StringAttributeTranslator::GetStringId(const std::string &text)
{
    auto found = m_ids.find(text);
    if (found != m_ids.end())
        return found->second;
    // The limit is written as a subtraction so the sum cannot wrap: with 65000 text bytes held, a
    // 600-byte text is refused because only 536 bytes remain.
    if (m_current.size() >= kMaxTexts || text.size() > kMaxTextBytes - m_textBytes)
        return 0;
    const int32_t id = m_nextId++;
    m_ids.emplace(text, id);
    m_current.emplace(id, text);
    m_textBytes += text.size();
    if (!m_savePending) {
        ThreadPump *pump = GetApplicationPump();
        if (!pump) {
            SavePersistent(this);
        } else {
            m_savePending = true;
            pump->Schedule(new member_call0<StringAttributeTranslator>(this, &StringAttributeTranslator::SaveNow),
                           kSaveDelayMs, false);
        }
    }
    return id;
}

void StringAttributeTranslator::SaveNow()
{
    m_savePending = false;
    SavePersistent(this);
}

const std::string *StringAttributeTranslator::GetText(int32_t id) const
{
    auto found = m_current.find(id);
    return found == m_current.end() ? nullptr : &found->second;
}

void StringAttributeTranslator::Translate(AttributeMap &attributes, int32_t code,
                                          const AttributeTranslationTable *table)
{
    int32_t value = 0;
    if (!attributes.GetAttribute(code, value))
        return;
    const AttributeTranslationTable &from = table ? *table : m_stored;
    auto found = from.find(value);
    const int32_t id = found == from.end() ? 0 : GetStringId(found->second);
    // When the source table has no text for the id, or this run's table is full, the attribute is
    // dropped and no foreign id stays behind.
    if (id == 0)
        attributes.RemoveAttribute(code);
    else
        attributes.SetAttribute(code, id);
}

bool StringAttributeTranslator::ReadFrom(InputStream &in)
{
    return in >> m_stored;
}

bool StringAttributeTranslator::WriteTo(OutputStream &out) const
{
    return out << m_current;
}
