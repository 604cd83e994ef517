#pragma once
// An INI file as the program's data files use it: "[section]" lines and "key=value" lines, with
// sections and keys matched without regard to ASCII case, and a missing file, section or key
// reading as "not there" so that callers fall back to their defaults. Values keep their case and
// inner blanks; blanks around a key or a value and one pair of enclosing quotes are dropped, and
// a value that needs them to read back as it stands is written in quotes.
//
// Files written by the Windows program hold CP936 text; a file that is not valid UTF-8 is read as
// CP936. Writing always produces UTF-8. Every write goes to disk at once (through a temporary
// file renamed over the old one), so there is no cache to flush and a crash never leaves half a
// file behind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPrivateProfile {
public:
    // Files above this size are refused as not an INI file of ours.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Loads the file; a missing or unreadable file gives an empty profile and false.
    bool Load(const std::string& path);
    // Writes the whole profile; false when the file cannot be written.
    bool Save(const std::string& path) const;
    void Parse(std::string_view text);
    std::string ToText() const;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    void RemoveKey(std::string_view section, std::string_view key);
    void RemoveSection(std::string_view section);
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;

    std::vector<Section> m_sections;  // file order, kept when written back
};

namespace kiv {

// The calls that the program's INI readers use, one file access each. GetPrivateProfileString
// answers the default when the value is missing; WritePrivateProfileString with no value removes
// the key and with no key the section. Both writers answer false when the file cannot be written.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path);
bool WritePrivateProfileString(std::string_view section, const char* key, const char* value,
                               const std::string& path);

}  // namespace kiv
