/*
 * Turns attribute values into text, looks keys up without inserting them, and joins the whole map
 * into one line, walked in the map's key order.
 */
#include "classic/core/hasattributes.h"

#include <cstdio>

std::string AttributeValue::ToString() const
{
    switch (kind) {
    case Text: return text;
    case Number: {
        char buffer[512];
        // Whole numbers print without decimals; truncation toward zero, as
        // a conversion to a 32-bit integer does.
        const double whole = number;
        // The range test comes before the cast, since converting a double outside int32 is
        // undefined; 5e9 fails it and prints "%f", as NaN does.
        const bool fits = whole >= -2147483648.0 && whole <= 2147483647.0;
        const int32_t truncated = fits ? static_cast<int32_t>(whole) : 0;
        // 3.0 leaves no remainder and prints "3"; 3.5 prints "3.500000".
        if (fits && number - truncated == 0.0)
            std::snprintf(buffer, sizeof buffer, "%i", truncated);
        else
            std::snprintf(buffer, sizeof buffer, "%f", number);
        return buffer;
    }
    case Flag: return flag ? "true" : "false";
    default: return std::string();
    }
}

AttributeValue HasAttributes::GetAttribute(const std::string &key) const
{
    auto found = m_attributes.find(key);
    // Returns a copy and, unlike operator[], adds no entry for a missing key.
    return found == m_attributes.end() ? AttributeValue() : found->second;
}

std::string HasAttributes::ToString() const
{
    std::string text;
    bool first = true;
    for (const auto &entry : m_attributes) {
        if (!first)
            text += ", ";
        first = false;
        text += entry.first;
        text += "=";
        text += entry.second.ToString();
    }
    return text;
}
