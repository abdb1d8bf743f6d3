// The 8-bit code page used for text that is not UTF-8 (many peers send text
// in their local code page). It follows the setting extended_ascii_codepage:
// the global item of that name whose global_value is the code page's name as
// Qt knows it (for example windows-1251), or empty for none (Latin-1).
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/item.h"

#include <QByteArray>
#include <QString>

class DataStore;
class QTextCodec;

class ExtendedAsciiTranslator : public DataHandler {
public:
    // Becomes the one translator (Instance()) and subscribes to every new
    // value of the setting. The types global and global_value must exist.
    explicit ExtendedAsciiTranslator(DataStore& store);
    ExtendedAsciiTranslator();
    ~ExtendedAsciiTranslator() override;

    // The translator made last and still alive, or null.
    static ExtendedAsciiTranslator* Instance();

    // Stores the choice in the setting (empty name: none); the subscription
    // then updates the codec.
    void SetCodePage(const QByteArray& name);
    // The bytes up to the first NUL through the codec, or as Latin-1 without one.
    QString Translate(const QByteArray& bytes) const;
    // Subscription handler: the setting's new global_value names the codec;
    // a name Qt does not know means none.
    void OnCodePageChanged(const Item& setting);

    QTextCodec* Codec() const { return m_codec; }

private:
    DataStore& m_store;
    QTextCodec* m_codec = nullptr;
};
