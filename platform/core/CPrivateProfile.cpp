/*
 * Holds an INI text as an ordered list of sections and their key entries, and reads, changes and
 * writes it. Load brings the bytes to UTF-8 and Parse fills m_sections; the lookups and edits work
 * on that list, and Save writes ToText's rendering through an atomic file. Comments, blank lines
 * and lines that are not values are not kept, so a load followed by a save drops them. The
 * functions in kiv load the whole file on each call and share no state between calls.
 */
#include "CPrivateProfile.h"

#include "CAtomicFile.h"
#include "CException.h"
#include "Cp936.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Only ASCII letters are folded. Other bytes must match exactly, so the bytes of multi-byte
// characters are never altered for the comparison.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z')
            y = y - 'A' + 'a';
        if (x != y)
            return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is trimmed only at the end, which lets lines ending in CR LF parse like
    // those ending in LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool CPrivateProfile::Load(const std::string& path)
{
    // Cleared before the file is opened, so a failed load leaves an empty profile rather than the
    // previous contents.
    m_sections.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on failure. The limit is checked before the buffer is allocated, so an
    // oversized file costs no memory.
    if (size < 0 || std::size_t(size) > kMaxFileBytes)
        return false;
    in.seekg(0);
    std::string bytes(std::size_t(size), '\0');
    if (!in.read(bytes.data(), size))
        return false;
    // Left in place, the byte order mark would stand before the first '[' and that header would
    // not be recognised.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    // The whole text is taken one way or the other: if it fails the UTF-8 test, all of it is
    // converted, not just the failing bytes.
    Parse(kiv::IsValidUtf8(bytes) ? bytes : kiv::Cp936ToUtf8(bytes));
    return true;
}

bool CPrivateProfile::Save(const std::string& path) const
{
    const std::string text = ToText();
    CAtomicFile file;
    if (!file.Open(path.c_str()))
        return false;
    // Without Commit the written bytes never reach the target. When either call throws, the file's
    // destructor removes the new file and the old one stays.
    try {
        file.Write(text.data(), UINT(text.size()));
        file.Commit();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

void CPrivateProfile::Parse(std::string_view text)
{
    m_sections.clear();
    // Points into m_sections, so it is taken afresh after each push_back, which may move the
    // elements.
    Section* current = nullptr;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        // On a last line without a newline eol is npos, and substr then takes the rest.
        std::string_view line = TrimBlanks(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // For "[abc]" close is 4 and the name is the 3 characters from index 1. Without a ']'
            // the rest of the line is the name; text after a ']' is ignored.
            std::string_view name = TrimBlanks(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            // A repeated header, in whatever ASCII case, continues the earlier section, so its
            // entries are merged there.
            current = FindSection(name);
            if (!current) {
                m_sections.push_back(Section{std::string(name), {}});
                current = &m_sections.back();
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos)
            continue;  // text outside a section or without '=' is not a value
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
        std::string_view key = TrimBlanks(line.substr(0, eq));
        std::string_view value = TrimBlanks(line.substr(eq + 1));
        // Quotes come off after the trimming, so blanks inside them survive. The size test keeps a
        // lone quote mark as a value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        bool found = false;
        for (Entry& e : current->entries)
            if (EqualNoCase(e.key, key)) {
                found = true;  // the first of duplicate keys wins, as lookups see it
                break;
            }
        if (!found)
            current->entries.push_back(Entry{std::string(key), std::string(value)});
    }
}

std::string CPrivateProfile::ToText() const
{
    std::string out;
    for (const Section& s : m_sections) {
        out += '[';
        out += s.name;
        out += "]\n";
        for (const Entry& e : s.entries) {
            out += e.key;
            out += '=';
            // Parse drops blanks around a value and one pair of enclosing quotes; a value that
            // has either is written in quotes, so that it reads back as it stands.
            const std::string_view value = e.value;
            // A value "a" that includes its own quotes is written as ""a"", and Parse takes off
            // just the outer pair.
            const bool quoted = TrimBlanks(value).size() != value.size()
                || (value.size() >= 2 && value.front() == '"' && value.back() == '"');
            if (quoted)
                out += '"';
            out += value;
            if (quoted)
                out += '"';
            out += '\n';
        }
    }
    return out;
}

CPrivateProfile::Section* CPrivateProfile::FindSection(std::string_view name)
{
    for (Section& s : m_sections)
        if (EqualNoCase(s.name, name))
            return &s;
    return nullptr;
}

const CPrivateProfile::Section* CPrivateProfile::FindSection(std::string_view name) const
{
    // The cast only shares the search; the non-const overload changes nothing.
    return const_cast<CPrivateProfile*>(this)->FindSection(name);
}

std::optional<std::string> CPrivateProfile::Get(std::string_view section, std::string_view key) const
{
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (EqualNoCase(e.key, key))
                return e.value;
    // A missing section or key gives nullopt, while a key with an empty value gives an empty
    // string.
    return std::nullopt;
}

void CPrivateProfile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{std::string(section), {}});
        s = &m_sections.back();
    }
    for (Entry& e : s->entries)
        if (EqualNoCase(e.key, key)) {
            // Only the value is replaced; the entry keeps its place and the spelling of its key.
            e.value = value;
            return;
        }
    s->entries.push_back(Entry{std::string(key), std::string(value)});
}

void CPrivateProfile::RemoveKey(std::string_view section, std::string_view key)
{
    // Removing the last key leaves the section, which is still written as a bare header.
    if (Section* s = FindSection(section))
        std::erase_if(s->entries, [&](const Entry& e) { return EqualNoCase(e.key, key); });
}

void CPrivateProfile::RemoveSection(std::string_view section)
{
    std::erase_if(m_sections, [&](const Section& s) { return EqualNoCase(s.name, section); });
}

std::vector<std::string> CPrivateProfile::SectionNames() const
{
    std::vector<std::string> names;
    for (const Section& s : m_sections)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> CPrivateProfile::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    // An unknown section gives an empty list, the same as a section without keys.
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            names.push_back(e.key);
    return names;
}

namespace kiv {

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path)
{
    CPrivateProfile profile;
    // The result is not needed: a file that cannot be loaded leaves the profile empty, and the
    // lookup falls to the default.
    profile.Load(path);
    std::optional<std::string> value = profile.Get(section, key);
    return value ? *value : std::string(defaultValue);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path)
{
    CPrivateProfile profile;
    profile.Load(path);
    std::optional<std::string> value = profile.Get(section, key);
    if (!value)
        return defaultValue;
    // atoi reads the leading number: "12px" gives 12, and a value without one gives 0, not the
    // default.
    return std::atoi(value->c_str());
}

bool WritePrivateProfileString(std::string_view section, const char* key, const char* value,
                               const std::string& path)
{
    CPrivateProfile profile;
    profile.Load(path);
    // A null key removes the whole section, whatever value is; a null value removes just the key.
    // An empty string for value is stored as an empty value.
    if (!key)
        profile.RemoveSection(section);
    else if (!value)
        profile.RemoveKey(section, key);
    else
        profile.Set(section, key, value);
    return profile.Save(path);
}

}  // namespace kiv
