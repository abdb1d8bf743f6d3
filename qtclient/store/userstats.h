// A user's statistics as the server reports them (20 bytes on the wire).
#pragma once

#include "qtclient/store/stream.h"

#include <QMetaType>
#include <QtGlobal>

class UserStats : public Persistent {
public:
    bool read(InputStream& stream) override;
    bool write(OutputStream& stream) const override;

    quint32 m_averageSpeed = 0; // bytes per second
    quint64 m_secondField = 0;  // carried, not interpreted
    quint32 m_sharedFileCount = 0;
    quint32 m_fourthField = 0; // carried, not interpreted
};

bool operator==(const UserStats& a, const UserStats& b);
inline bool operator!=(const UserStats& a, const UserStats& b)
{
    return !(a == b);
}

Q_DECLARE_METATYPE(UserStats)
