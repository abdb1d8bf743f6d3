#pragma once

// The small string-keyed attribute map a connection carries ("user",
// "type", "outgoing") and its diagnostic text.

#include <cstdint>
#include <map>
#include <string>

struct AttributeValue {
    enum Kind : int32_t { Empty = 0, Text = 1, Number = 2, Flag = 3 };

    AttributeValue() = default;
    AttributeValue(const std::string &value) : kind(Text), text(value) {}
    AttributeValue(const char *value) : kind(Text), text(value ? value : "") {}
    AttributeValue(double value) : kind(Number), number(value) {}
    AttributeValue(int value) : kind(Number), number(value) {}
    AttributeValue(bool value) : kind(Flag), flag(value) {}

    // "" (empty); the text; a whole number as "%i", another as "%f";
    // "true" or "false".
    std::string ToString() const;

    int32_t kind = Empty;
    std::string text;
    double number = 0;
    bool flag = false;
};

class HasAttributes {
public:
    virtual ~HasAttributes() = default;

    // The value under key, created empty when absent (assign through it).
    AttributeValue &operator[](const std::string &key) { return m_attributes[key]; }
    void SetAttribute(const std::string &key, const AttributeValue &value) { m_attributes[key] = value; }
    // The value under key; an empty value when absent.
    AttributeValue GetAttribute(const std::string &key) const;
    bool HasAttribute(const std::string &key) const { return m_attributes.count(key) != 0; }
    const std::map<std::string, AttributeValue> &GetAttributes() const { return m_attributes; }

    // "key=value" in key order, separated by ", ".
    std::string ToString() const;

private:
    std::map<std::string, AttributeValue> m_attributes;
};
