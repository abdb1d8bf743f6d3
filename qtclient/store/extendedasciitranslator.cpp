/*
 * Keeps the codec for non-UTF-8 text in step with the store setting. The constructor subscribes to
 * new global_value partners of the setting item, and OnCodePageChanged swaps the codec.
 * SetCodePage only writes the setting, so the change comes back through that subscription before
 * Translate uses it.
 */
#include "qtclient/store/extendedasciitranslator.h"

#include "qtclient/store/datastore.h"

#include <QTextCodec>

namespace {

ExtendedAsciiTranslator* g_translator = nullptr;

const char kSettingName[] = "extended_ascii_codepage";

} // namespace

ExtendedAsciiTranslator::ExtendedAsciiTranslator(DataStore& store) : m_store(store)
{
    // Follows every new value of the setting, including the one the client
    // data file brings when it is loaded.
    Item setting = store.GetType("global").CreateItem(kSettingName);
    EventPath* root = EventPath::FromItem(setting);
    EventPath::Step(root, "global_value", MaskRelatedOnly);
    store.Subscribe(root,
                    new EventHandler<ExtendedAsciiTranslator, Item>(this, &ExtendedAsciiTranslator::OnCodePageChanged));
    g_translator = this;
}

ExtendedAsciiTranslator::ExtendedAsciiTranslator() : ExtendedAsciiTranslator(DataStore::Instance()) {}

ExtendedAsciiTranslator::~ExtendedAsciiTranslator()
{
    if (g_translator == this)
        g_translator = nullptr;
}

ExtendedAsciiTranslator* ExtendedAsciiTranslator::Instance()
{
    return g_translator;
}

void ExtendedAsciiTranslator::SetCodePage(const QByteArray& name)
{
    Item setting = m_store.GetType("global").CreateItem(kSettingName);
    Item value = m_store.GetType("global_value").CreateItem(name);
    setting.Relate(value);
}

QString ExtendedAsciiTranslator::Translate(const QByteArray& bytes) const
{
    const int nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    return m_codec ? m_codec->toUnicode(text) : QString::fromLatin1(text);
}

void ExtendedAsciiTranslator::OnCodePageChanged(const Item& setting)
{
    const QByteArray name = setting.Get("global_value").toByteArray();
    // No value gives an empty name, and codecForName returns null for an unknown name; both leave
    // Translate on Latin-1.
    m_codec = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
}
