// The recording that a switch-off of the firewall's stream scanning owes (the stamp, the event
// and the queue's record), kept where a run that ends on the way cannot lose it: under HKLM
// "Software\Korvalenti\Brindlex\2\RXSrv\Firewall\StreamScan\SwitchOffRecords", one subkey per
// switch-off named by its record's GUID in braces, holding the switch-off's time ("TimeHigh",
// "TimeLow"), the event log's newest record number before it ("EventAfter": an event of the
// switch-off is one numbered above it), the log entry's identifier ("LogGuid") and, written
// last, the parts still owed ("Owed"). It is written just before "Enable" 0 is stored and goes once nothing
// is owed, so that a later run completes each part once, with the identifiers chosen once: a record whose
// commit the earlier run did not see gets the queue's duplicate answer, not a second row.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SwitchOffRecording
{
    // The parts of the recording.
    static constexpr DWORD kStamp = 1;  // "LastUpdateTimeOfEnable"
    static constexpr DWORD kEvent = 2;  // the warning event in the event log
    static constexpr DWORD kRecord = 4; // the client-log record in the upload queue
    static constexpr DWORD kAll = kStamp | kEvent | kRecord;

    FILETIME time{};
    DWORD eventAfter = 0; // the event log's newest record number before the event was owed
    GUID recordGuid{};    // the queue record's "http_guid"
    std::string logGuid;  // the log entry's identifier, 36 characters
    DWORD owed = kAll;
    bool bMarked = false; // kept in the registry (else the parts are done once, unmarked)
};

class CStreamScanSwitchOffMark
{
public:
    // Chooses the recording's identifiers for a switch-off at the time and writes the mark
    // with every part owed: 0x00040200 with bMarked set; else the failure (of the GUIDs or of a
    // store), logged, with the identifiers chosen if they could be and bMarked clear.
    static HRESULT Owe(const FILETIME& time, DWORD eventAfter, SwitchOffRecording& recording);
    // The recordings owed, oldest first. A mark with a value missing or not of its form
    // (damaged, or written only in part by a run that ended before "Owed") is logged and
    // removed: no switch-off followed it, or none it could describe; one that cannot be read
    // now is left for a later run.
    static HRESULT FindOwed(std::vector<SwitchOffRecording>& recordings);
    // The part done: "Owed" without it, or the mark removed once nothing is owed. A
    // recording that is not marked only forgets the part.
    static HRESULT Done(SwitchOffRecording& recording, DWORD part);
    // Removes the mark of a switch-off that did not happen.
    static HRESULT Withdraw(const SwitchOffRecording& recording);

private:
    static HRESULT OweOnce(const FILETIME& time, DWORD eventAfter, SwitchOffRecording& recording);
    static HRESULT FindOwedOnce(std::vector<SwitchOffRecording>& recordings);
};
