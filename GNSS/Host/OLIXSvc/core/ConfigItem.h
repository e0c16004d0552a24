#pragma once
// One setting of a configuration file: the key that names it in the file, a description for the
// dump, and a typed value that reads itself from the file's text and writes itself for the dump.
#include <cstdint>
#include <string>

class CConfigText;

class CConfigItem {
public:
    CConfigItem(const char* key, const char* description) : m_key(key), m_description(description) {}
    virtual ~CConfigItem() = default;
    CConfigItem(const CConfigItem&) = delete;
    CConfigItem& operator=(const CConfigItem&) = delete;

    // Appends the value as the dump shows it.
    virtual void Write(std::string& out) const = 0;
    // Takes the value from the text after the key's "="; false ends the reading of the file.
    virtual bool Read(CConfigText& text) = 0;

    const char* Key() const { return m_key; }
    const char* Description() const { return m_description; }

private:
    const char* m_key;
    const char* m_description;
};

class CConfigStringItem : public CConfigItem {
public:
    static constexpr size_t kCapacity = 120; // characters, the terminator included

    CConfigStringItem(const char* key, const char* description, const std::string& value);
    void Write(std::string& out) const override;
    bool Read(CConfigText& text) override;

    const char* Value() const { return m_value; }
    void SetValue(const std::string& value);

private:
    char m_value[kCapacity];
};

class CConfigBoolItem : public CConfigItem {
public:
    CConfigBoolItem(const char* key, const char* description, bool value)
        : CConfigItem(key, description), m_value(value) {}
    void Write(std::string& out) const override;
    bool Read(CConfigText& text) override;

    bool Value() const { return m_value; }

private:
    bool m_value;
};

class CConfigUIntItem : public CConfigItem {
public:
    CConfigUIntItem(const char* key, const char* description, uint32_t value)
        : CConfigItem(key, description), m_value(value) {}
    void Write(std::string& out) const override;
    bool Read(CConfigText& text) override;

    uint32_t Value() const { return m_value; }

private:
    uint32_t m_value;
};

class CConfigIntItem : public CConfigItem {
public:
    CConfigIntItem(const char* key, const char* description, int32_t value)
        : CConfigItem(key, description), m_value(value) {}
    void Write(std::string& out) const override;
    bool Read(CConfigText& text) override;

    int32_t Value() const { return m_value; }

private:
    int32_t m_value;
};
