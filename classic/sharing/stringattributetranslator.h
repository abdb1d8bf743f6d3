#pragma once

// Hands out this process's ids of attribute texts (encoder names) and maps
// the ids of other processes (a peer's reply, the previous run's attribute
// cache) to them. An id is a counter looked up in this process's table, so
// an id that came from elsewhere and was never translated names no text
// rather than a memory address.

#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/sharing/attributemap.h"

#include <map>
#include <string>

class StringAttributeTranslator : public Weakable, public Persistent {
public:
    // The table is sent with every reply and must stay readable by peers,
    // whose readers refuse larger counts; texts beyond it get no id.
    static constexpr size_t kMaxTexts = 0x20000;

    // Becomes the instance and registers under "attrstrings".
    StringAttributeTranslator();
    ~StringAttributeTranslator() override;
    StringAttributeTranslator(const StringAttributeTranslator &) = delete;
    StringAttributeTranslator &operator=(const StringAttributeTranslator &) = delete;

    static StringAttributeTranslator *GetInstance();

    // The id of the text, made (and "attrstrings" saved) when it is new;
    // 0 when the table is full.
    int32_t GetStringId(const std::string &text);
    // The text of one of this run's ids; null for any other id.
    const std::string *GetText(int32_t id) const;
    // Re-maps the code's value from the table's id to ours (the stored
    // table when none is given); removes the attribute when the table does
    // not know the id.
    void Translate(AttributeMap &attributes, int32_t code, const AttributeTranslationTable *table = nullptr);
    const AttributeTranslationTable &GetCurrentTable() const { return m_current; }
    const AttributeTranslationTable &GetStoredTable() const { return m_stored; }

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

private:
    AttributeTranslationTable m_current;
    AttributeTranslationTable m_stored;
    std::map<std::string, int32_t> m_ids;
    int32_t m_nextId = 1;
};
