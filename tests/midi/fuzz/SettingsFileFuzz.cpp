// Fuzz entry point for the settings files (the port settings, the drum assignment and any other
// INI file a user can edit or replace): any bytes are opened as an INI file. Whatever it holds,
// every section and key it shows can be looked up without regard to case, and the text it would
// be saved as is UTF-8 that opens again to the same sections, keys and values, so that saving
// never changes a setting or turns the file into one read in the old code page. The same bytes
// are then the program's own settings file at a start: what the start reads from it before the
// main window shows (the recent files, the main window's placement, the toolbar layout it wipes
// when there is none) must be done in bounded time whatever counts the file states, or libFuzzer
// reports a hang (its -timeout). Built as a libFuzzer target where the compiler has libFuzzer,
// otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CPrivateProfile.h"
#include "CWinApp.h"
#include "Cp936.h"
#include "UiTestApp.h"
#include "WindowPlacement.h"

#include <QSettings>

// For StandaloneFuzzDriver.cpp: the line shapes the reader tells apart, the blanks and quotes it
// drops, a byte order mark, and CP936 and UTF-8 text.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        "[", "]", "[PORT SETTING]\n", "[port setting]\r\n", "=", "OUTPUT 1=", "\n", "\r\n", "\r",
        ";", " ", "\t", "\"", "\"\"", "\" a \"", "\xEF\xBB\xBF", "\xC4\xAC\xC8\xCF", "\xE9\xBB\x98",
        "\x80", "\xFF", "\x81\x30", "\xC0\xAF",
    };
    return tokens;
}

namespace {

void SettingsFuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// A name with its ASCII letters in the other case, as a caller spelling it differently would.
std::string SwapCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// One file per process, so that the workers of a run do not share it.
const std::string& ScratchPath()
{
    static const std::string path = "settings-fuzz-" + std::to_string(getpid()) + ".ini";
    return path;
}

// The reads of a start, over the bytes as the settings file of a program of its own (a new name
// each time: the settings layer keeps files it has read).
void StartOver(const std::uint8_t* data, std::size_t size)
{
    static CWinApp* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        kiv::test::UiApp();
        auto* made = new CWinApp("KivSettingsFuzz");  // lives as long as the process
        made->SetRegistryKey("KivSettingsFuzz");
        return made;
    }();
    static int starts = 0;
    app->m_pszProfileName = "start-" + std::to_string(getpid()) + "-" + std::to_string(++starts);
    const std::string path =
        QSettings(QString::fromUtf8(app->m_pszRegistryKey.c_str()), QString::fromUtf8(app->m_pszProfileName.c_str()))
            .fileName()
            .toStdString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            SettingsFuzzFailure("the settings file of a start cannot be written");
    }
    app->LoadStdProfileSettings(4);
    if (!HasMainWindowPlacement())
        ResetBarState("KIVSUITE_TOOLBAR");
    RestoreMainWindowPlacement(nullptr);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    CPrivateProfile profile;
    const bool loaded = profile.Load(ScratchPath());
    // libFuzzer ends its processes without running exit handlers: nothing is left behind.
    std::remove(ScratchPath().c_str());
    if (!loaded)
        SettingsFuzzFailure("a readable file does not load");

    const std::string text = profile.ToText();
    if (!kiv::IsValidUtf8(text))
        SettingsFuzzFailure("a profile would be saved as text that is not UTF-8");
    CPrivateProfile again;
    again.Parse(text);
    if (again.ToText() != text)
        SettingsFuzzFailure("a saved profile opens again as another text");

    for (const std::string& section : profile.SectionNames()) {
        for (const std::string& key : profile.KeyNames(section)) {
            const std::optional<std::string> value = profile.Get(section, key);
            if (!value)
                SettingsFuzzFailure("a key the profile lists cannot be looked up");
            if (profile.Get(SwapCase(section), SwapCase(key)) != value)
                SettingsFuzzFailure("a lookup depends on the case of the names");
            if (again.Get(section, key) != value)
                SettingsFuzzFailure("a saved value opens again as another value");
        }
    }

    // The conversions the readers put the file's text and names through.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string converted = kiv::Cp936ToUtf8(bytes);
    if (!kiv::IsValidUtf8(converted))
        SettingsFuzzFailure("text read as CP936 is not UTF-8");
    if (kiv::Utf16ToUtf8(kiv::Utf8ToUtf16(converted)) != converted)
        SettingsFuzzFailure("UTF-8 text does not survive UTF-16");
    if (!kiv::IsValidUtf8(kiv::Cp936ToUtf8(kiv::Utf8ToCp936Lossy(converted))))
        SettingsFuzzFailure("text written as CP936 reads back as text that is not UTF-8");

    StartOver(data, size);
    return 0;
}
