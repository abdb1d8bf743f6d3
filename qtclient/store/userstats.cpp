/*
 * Reads and writes the four fields in one fixed order, stopping at and returning false for the
 * first number that fails; equality compares all four fields.
 */
#include "qtclient/store/userstats.h"

bool UserStats::read(InputStream& stream)
{
    return stream.readNumber(m_averageSpeed) && stream.readNumber(m_secondField) &&
           stream.readNumber(m_sharedFileCount) && stream.readNumber(m_fourthField);
}

bool UserStats::write(OutputStream& stream) const
{
    return stream.writeNumber(m_averageSpeed) && stream.writeNumber(m_secondField) &&
           stream.writeNumber(m_sharedFileCount) && stream.writeNumber(m_fourthField);
}

bool operator==(const UserStats& a, const UserStats& b)
{
    return a.m_averageSpeed == b.m_averageSpeed && a.m_secondField == b.m_secondField &&
           a.m_sharedFileCount == b.m_sharedFileCount && a.m_fourthField == b.m_fourthField;
}
