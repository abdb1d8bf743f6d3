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
    // Peers bring new texts, which stay for the whole run and go out with
    // every reply: all texts together stay under this many bytes, and a
    // text beyond it gets no id.
    static constexpr size_t kMaxTextBytes = 64 * 1024;
    // New texts are saved together, this long after the first of them
    // (and at exit with everything else): a reply of many new texts costs
    // one write of "attrstrings", not one per text.
    static constexpr uint32_t kSaveDelayMs = 5000;

    // Becomes the instance and registers under "attrstrings".
    StringAttributeTranslator();
    ~StringAttributeTranslator() override;
    StringAttributeTranslator(const StringAttributeTranslator &) = delete;
    StringAttributeTranslator &operator=(const StringAttributeTranslator &) = delete;

    static StringAttributeTranslator *GetInstance();

    // The id of the text, made when it is new (and "attrstrings" saved a
    // little later); 0 when the table is full.
    int32_t GetStringId(const std::string &text);
    // Whether new texts wait for their save; SaveNow is that save (run by
    // the pump kSaveDelayMs after the first new text).
    bool IsSavePending() const { return m_savePending; }
    void SaveNow();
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
    size_t m_textBytes = 0;
    bool m_savePending = false;
};
