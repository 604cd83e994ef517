/*
 * Owns the process-wide list of port objects and turns result codes into message text. Initialize
 * fills the list from the enumerated backends, GetPort and FindPort lend out pointers into it, and
 * Terminate destroys the ports. The list has no lock of its own, so it must not be rebuilt or
 * cleared while another thread looks up or uses a port.
 */
#include "CDirectMusic.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "CDirectMusicPort.h"
#include "DirectMusicStrings.h"
#include "MidiPortBackend.h"
#include "MidiPorts.h"

namespace {

// One row of the lookup table: a result code and the id of the string that describes it.
struct ResultText {
    DWORD result;
    UINT stringId;
};

// The text of each result the ports can report, sorted by result.
constexpr ResultText kResultTexts[] = {
    {0x00000000u, 9000}, {0x00000001u, 9001}, {0x08781091u, 9089}, {0x08781092u, 9088},
    {0x08781200u, 9090}, {0x08781201u, 9084}, {0x08781202u, 9083}, {0x08781210u, 9091},
    {0x08781211u, 9085}, {0x08781212u, 9087}, {0x08781213u, 9092}, {0x08781214u, 9082},
    {0x08781215u, 9086}, {0x80004001u, 9096}, {0x80004002u, 9095}, {0x80004003u, 9098},
    {0x80004005u, 9093}, {0x80040154u, 9099}, {0x8007000Eu, 9097}, {0x80070057u, 9094},
    {0x88781101u, 9031}, {0x88781102u, 9066}, {0x88781103u, 9029}, {0x88781104u, 9035},
    {0x88781105u, 9020}, {0x88781106u, 9019}, {0x88781108u, 9060}, {0x88781109u, 9043},
    {0x88781111u, 9002}, {0x88781113u, 9045}, {0x88781114u, 9044}, {0x88781115u, 9025},
    {0x88781116u, 9026}, {0x88781117u, 9027}, {0x88781119u, 9037}, {0x88781120u, 9057},
    {0x88781121u, 9005}, {0x88781122u, 9079}, {0x88781123u, 9068}, {0x88781124u, 9034},
    {0x88781125u, 9061}, {0x88781126u, 9012}, {0x88781127u, 9013}, {0x88781128u, 9016},
    {0x88781129u, 9055}, {0x8878112Au, 9062}, {0x8878112Bu, 9015}, {0x8878112Cu, 9014},
    {0x8878112Du, 9078}, {0x8878112Eu, 9056}, {0x8878112Fu, 9011}, {0x88781130u, 9010},
    {0x88781131u, 9071}, {0x88781132u, 9069}, {0x88781133u, 9024}, {0x88781134u, 9030},
    {0x88781135u, 9017}, {0x88781136u, 9018}, {0x88781137u, 9064}, {0x88781138u, 9065},
    {0x88781139u, 9033}, {0x8878113Au, 9004}, {0x8878113Bu, 9041}, {0x8878113Cu, 9081},
    {0x8878113Du, 9070}, {0x8878113Eu, 9032}, {0x8878113Fu, 9038}, {0x88781150u, 9080},
    {0x88781151u, 9007}, {0x88781152u, 9036}, {0x88781155u, 9074}, {0x88781156u, 9073},
    {0x88781157u, 9040}, {0x88781158u, 9039}, {0x88781159u, 9002}, {0x88781160u, 9003},
    {0x88781161u, 9058}, {0x88781162u, 9059}, {0x88781163u, 9076}, {0x88781164u, 9077},
    {0x88781165u, 9072}, {0x88781166u, 9075}, {0x88781170u, 9054}, {0x88781180u, 9051},
    {0x88781181u, 9046}, {0x88781182u, 9048}, {0x88781183u, 9049}, {0x88781184u, 9047},
    {0x88781185u, 9053}, {0x88781186u, 9052}, {0x88781200u, 9042}, {0x88781201u, 9006},
    {0x88781202u, 9063}, {0x88781203u, 9067}, {0x88781204u, 9009}, {0x88781206u, 9023},
    {0x88781207u, 9021}, {0x88781210u, 9028},
};

// Created on the first call, so it is ready however early another static object asks for it.
std::vector<std::unique_ptr<CDirectMusicPort>>& Ports()
{
    static std::vector<std::unique_ptr<CDirectMusicPort>> ports;
    return ports;
}

}  // namespace

int CDirectMusic::Initialize()
{
    // The old ports go before the new enumeration, so their backends are closed by the time the
    // devices are listed again. Pointers obtained earlier from GetPort or FindPort are dead from
    // here on.
    Terminate();
    std::vector<std::unique_ptr<CDirectMusicPort>>& ports = Ports();
    for (std::unique_ptr<kiv::MidiPortBackend>& backend : kiv::EnumerateMidiPorts())
        ports.push_back(std::make_unique<CDirectMusicPort>(std::move(backend)));
    // Input ports alone do not count: with two inputs and no output the list is emptied again and
    // the answer is 1.
    const bool anyOutput = std::any_of(ports.begin(), ports.end(),
                                       [](const auto& port) { return !port->GetPortInfo().bInput; });
    if (!anyOutput) {
        Terminate();
        return 1;
    }
    return 0;
}

void CDirectMusic::Terminate()
{
    // Each port's destructor closes it if it is still open.
    Ports().clear();
}

int CDirectMusic::GetPortCount()
{
    return int(Ports().size());
}

CDirectMusicPort* CDirectMusic::GetPort(int index)
{
    return index >= 0 && index < GetPortCount() ? Ports()[size_t(index)].get() : nullptr;
}

CDirectMusicPort* CDirectMusic::FindPort(const GUID& guid)
{
    for (const std::unique_ptr<CDirectMusicPort>& port : Ports()) {
        if (port->GetPortInfo().guidPort == guid)
            return port.get();
    }
    return nullptr;
}

void CDirectMusic::FormatDirectMusicError(HRESULT result, CString& text)
{
    // Compared unsigned, as the table is sorted: as a signed number 0x80004005 would be negative
    // and sort before 0.
    const DWORD code = DWORD(result);
    // The binary search needs the table in ascending order, so a new entry must go in at its
    // place, not at the end.
    const auto it = std::lower_bound(std::begin(kResultTexts), std::end(kResultTexts), code,
                                     [](const ResultText& entry, DWORD key) { return entry.result < key; });
    // The search stops at the first entry not below the code, which may be a different one:
    // 0x88781107 stops at 0x88781108, fails the equality test and gets the general text. A string
    // that comes back null gets it too.
    const char* message = it != std::end(kResultTexts) && it->result == code ? LoadDirectMusicString(it->stringId)
                                                                             : nullptr;
    text.Format("0x%08x : %s", code, message ? message : "DirectMusic Error.");
}
