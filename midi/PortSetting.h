#pragma once
// The port settings of PortSetting.ini in the user's configuration directory: which machine port
// serves as OUTPUT 1, OUTPUT 2, INPUT and THRU (port-table entries 0 to 3), the instrument
// definition and the reset of each, and the port and channel of each of the first 16 tracks.
// User-interface thread only; the settings are applied only while nothing plays.
//
// A hand-edited file never breaks the program: a port id that is not in the registry text form
// or names no present port leaves its entry closed, an instrument name that names no definition
// gives the default one, and a reset text without "GM", "GS" or "XG" means no reset.
#include <array>
#include <functional>
#include <vector>

#include "CString.h"
#include "WinTypes.h"

// OUTPUT 1, OUTPUT 2, INPUT and THRU: the slots of the setting, each the port-table entry of
// the same index.
constexpr int PORT_SETTING_COUNT = 4;

constexpr int TRACK_BINDING_COUNT = 16;
// Ports of the tracks 1 to 16 in [0..15], their channels (0 to 15) in [16..31].
using TrackBinding = std::array<int, 2 * TRACK_BINDING_COUNT>;

// Each array becomes four texts, the missing keys empty: port GUID texts, instrument-definition
// names and reset texts (INPUT and THRU have none, so their reset texts stay empty).
void ReadPortSetting(std::vector<CString>& ports, std::vector<CString>& instruments,
                     std::vector<CString>& initializes);
// Writes what ReadPortSetting reads, from the first four texts of each array.
void WritePortSetting(const std::vector<CString>& ports, const std::vector<CString>& instruments,
                      const std::vector<CString>& initializes);

// Closes all 16 entries of the port table and opens entries 0 to 3 from the settings, each with
// its instrument definition and reset kind, and with sendReset the reset of that kind. Without
// exactly four ports: a message box, FALSE and the table as it was. A port that will not open
// has shown its error; the answer is then FALSE and the entries after it stay closed. Otherwise
// TRUE when OUTPUT 1 or OUTPUT 2 has a device. Missing instrument or reset texts count as empty.
BOOL ApplyPortSetting(const std::vector<CString>& ports, const std::vector<CString>& instruments,
                      const std::vector<CString>& initializes, BOOL sendReset);

// Port 0 and the track's index as channel, for each key of the file that holds a number (a text
// without digits reads as 0). A channel outside 0 to 15 keeps the default: the tracks use it as
// an index.
void ReadTrackBinding(TrackBinding& values);
void WriteTrackBinding(const TrackBinding& values);
// TRUE when every track is bound to OUTPUT 1 or OUTPUT 2 and that entry has a device.
BOOL IsTrackBindingValid();
// The numbers (1 to 16, ascending) of the tracks the binding leaves without a device: bound to
// an output that has none, or to no output at all. Empty exactly when the binding is valid.
std::vector<int> TracksWithoutOutput();

// Start-up: reads the settings; when OUTPUT 1 names no instrument definition it gets "GM", the
// status callback (when set) is shown the text saying so, and the settings are written back.
// Then applies them without a reset. Answers the string id of the warning the main frame shows
// once later: 410 when nothing was applied and neither output names a port, 413 when no output
// could be applied although one is named, 446 when the outputs were applied but a track is bound
// to a port without a device (TracksWithoutOutput names them); 0 when all is well. instruments
// receives the names, whose tone definitions the outputs load.
// Without openPorts (a start that only prints) no port is opened: the entries take their
// instrument definitions and resets alone, and there is nothing to warn of.
UINT ApplyPortSettingAtStartup(std::vector<CString>& instruments,
                               const std::function<void(const char*)>& status, bool openPorts = true);
