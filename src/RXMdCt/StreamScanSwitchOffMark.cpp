#include "StreamScanSwitchOffMark.h"

#include "Guid.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "McSerializeHelper.h"
#include "RX_ResultCodes.h"

#include <algorithm>
#include <new>

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;

namespace
{
constexpr WCHAR kRecordsKey[] =
    u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan\\SwitchOffRecords";
constexpr WCHAR kOwed[] = u"Owed";
constexpr WCHAR kTimeHigh[] = u"TimeHigh";
constexpr WCHAR kTimeLow[] = u"TimeLow";
constexpr WCHAR kLogGuid[] = u"LogGuid";
constexpr WCHAR kEventAfter[] = u"EventAfter";

std::u16string MarkKey(const SwitchOffRecording& recording)
{
    return std::u16string(kRecordsKey) + u"\\" + GuidToString(recording.recordGuid);
}

HRESULT Failed(LPCWSTR pszOperation, LPCWSTR pszCall, const std::u16string& strKey, LPCWSTR pszName,
               DWORD dwError)
{
    KVTRACE(Level::Failure,
            u"*** CStreamScanSwitchOffMark::%s() - KvCommon::Storage::Reg::%s() failed. [%s][%s][0x%08x]",
            pszOperation, pszCall, strKey.c_str(), pszName, dwError);
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : RX::Result::kFailed;
}

HRESULT StoreDword(LPCWSTR pszOperation, const std::u16string& strKey, LPCWSTR pszName, DWORD dwValue)
{
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, strKey, pszName, &dwValue, 0, &dwError))
        return Failed(pszOperation, u"StoreValueWithAllAccess", strKey, pszName, dwError);
    return RX::Result::kSuccess;
}

// The mark's key removed, and the key of the marks with it once it holds no other: nothing is
// left beside the switch once nothing is owed.
HRESULT Remove(LPCWSTR pszOperation, const std::u16string& strKey)
{
    if (Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, strKey))
    {
        DWORD dwError = ERROR_SUCCESS;
        Reg::DeleteSection(HKEY_LOCAL_MACHINE, kRecordsKey, 0, &dwError); // kept while other marks are there
        return RX::Result::kSuccess;
    }
    KVTRACE(Level::Failure,
            u"*** CStreamScanSwitchOffMark::%s() - KvCommon::Storage::Reg::DeleteAllSection() failed. [%s]",
            pszOperation, strKey.c_str());
    return RX::Result::kFailed;
}

enum class MarkState
{
    Whole,
    Damaged,    // a value missing or not of its form: it can never be completed
    Unreadable, // a read failed otherwise: left for a later run
};

MarkState Read(const std::u16string& strName, SwitchOffRecording& recording)
{
    if (!CGuid::FromString(strName.c_str(), recording.recordGuid))
        return MarkState::Damaged;
    const std::u16string strKey = MarkKey(recording);
    const DWORD dwNone = 0;
    DWORD dwErrors[5] = {};
    recording.owed = Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, kOwed, &dwNone, 0, &dwErrors[0]);
    recording.time.dwHighDateTime =
        Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, kTimeHigh, &dwNone, 0, &dwErrors[1]);
    recording.time.dwLowDateTime =
        Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, kTimeLow, &dwNone, 0, &dwErrors[2]);
    const std::u16string strLogGuid =
        Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, kLogGuid, u"", 0, &dwErrors[3]);
    recording.eventAfter = Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, kEventAfter, &dwNone, 0, &dwErrors[4]);
    for (DWORD dwError : dwErrors)
        if (dwError != ERROR_SUCCESS && dwError != ERROR_FILE_NOT_FOUND && dwError != ERROR_INVALID_DATA)
            return MarkState::Unreadable;
    if (std::any_of(std::begin(dwErrors), std::end(dwErrors), [](DWORD e) { return e != ERROR_SUCCESS; }) ||
        recording.owed == 0 || (recording.owed & ~SwitchOffRecording::kAll) != 0 || strLogGuid.size() != 36)
        return MarkState::Damaged;
    recording.logGuid.assign(strLogGuid.begin(), strLogGuid.end()); // hexadecimal digits and dashes
    recording.bMarked = true;
    return MarkState::Whole;
}

// The operation's result; an allocation that failed gives 0x80040206.
template <class Operation> HRESULT WithoutThrowing(LPCWSTR pszOperation, Operation operation)
{
    try
    {
        return operation();
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** CStreamScanSwitchOffMark::%s() - memory allocate error.", pszOperation);
        return RX::Result::kNoMemory;
    }
}
} // namespace

HRESULT CStreamScanSwitchOffMark::Owe(const FILETIME& time, DWORD eventAfter, SwitchOffRecording& recording)
{
    return WithoutThrowing(u"Owe", [&] { return OweOnce(time, eventAfter, recording); });
}

HRESULT CStreamScanSwitchOffMark::OweOnce(const FILETIME& time, DWORD eventAfter,
                                          SwitchOffRecording& recording)
{
    recording = SwitchOffRecording{};
    recording.time = time;
    recording.eventAfter = eventAfter;
    CGuid guid;
    HRESULT hr = guid.Generate();
    if (SUCCEEDED(hr))
    {
        recording.recordGuid = *guid.GetGuid();
        hr = GenerateEventGuidStr(&recording.logGuid);
    }
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** CStreamScanSwitchOffMark::Owe() - the identifiers were not made. [0x%08x]", hr);
        return hr;
    }
    const std::u16string strKey = MarkKey(recording);
    const std::u16string strLogGuid(recording.logGuid.begin(), recording.logGuid.end());
    DWORD dwError = ERROR_SUCCESS;
    hr = StoreDword(u"Owe", strKey, kTimeHigh, time.dwHighDateTime);
    if (SUCCEEDED(hr))
        hr = StoreDword(u"Owe", strKey, kTimeLow, time.dwLowDateTime);
    if (SUCCEEDED(hr))
        hr = StoreDword(u"Owe", strKey, kEventAfter, eventAfter);
    if (SUCCEEDED(hr) &&
        !Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, strKey, kLogGuid, strLogGuid, 0, &dwError))
        hr = Failed(u"Owe", u"StoreValueWithAllAccess", strKey, kLogGuid, dwError);
    // Last: the mark is one once this is there.
    if (SUCCEEDED(hr))
        hr = StoreDword(u"Owe", strKey, kOwed, recording.owed);
    recording.bMarked = SUCCEEDED(hr);
    return hr;
}

HRESULT CStreamScanSwitchOffMark::FindOwed(std::vector<SwitchOffRecording>& recordings)
{
    return WithoutThrowing(u"FindOwed", [&] { return FindOwedOnce(recordings); });
}

HRESULT CStreamScanSwitchOffMark::FindOwedOnce(std::vector<SwitchOffRecording>& recordings)
{
    recordings.clear();
    std::vector<std::u16string> names;
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::EnumKeys(names, HKEY_LOCAL_MACHINE, kRecordsKey, 0, &dwError))
    {
        if (dwError == ERROR_FILE_NOT_FOUND)
            return RX::Result::kSuccess;
        return Failed(u"FindOwed", u"EnumKeys", kRecordsKey, u"", dwError);
    }
    if (names.empty()) // left by a run that ended between removing its mark and their key
        Reg::DeleteSection(HKEY_LOCAL_MACHINE, kRecordsKey, 0, &dwError);
    for (const std::u16string& strName : names)
    {
        SwitchOffRecording recording;
        const MarkState state = Read(strName, recording);
        if (state == MarkState::Whole)
            recordings.push_back(recording);
        if (state != MarkState::Damaged)
            continue;
        KVTRACE(Level::Failure,
                u"*** CStreamScanSwitchOffMark::FindOwed() - the mark cannot be read, it is removed. [%s]",
                strName.c_str());
        Remove(u"FindOwed", std::u16string(kRecordsKey) + u"\\" + strName);
    }
    auto ticks = [](const FILETIME& t)
    { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    std::sort(recordings.begin(), recordings.end(),
              [&](const SwitchOffRecording& a, const SwitchOffRecording& b)
              { return ticks(a.time) < ticks(b.time); });
    return RX::Result::kSuccess;
}

HRESULT CStreamScanSwitchOffMark::Done(SwitchOffRecording& recording, DWORD part)
{
    recording.owed &= ~part;
    if (!recording.bMarked)
        return RX::Result::kSuccess;
    return WithoutThrowing(u"Done",
                           [&]
                           {
                               return recording.owed == 0
                                          ? Remove(u"Done", MarkKey(recording))
                                          : StoreDword(u"Done", MarkKey(recording), kOwed, recording.owed);
                           });
}

HRESULT CStreamScanSwitchOffMark::Withdraw(const SwitchOffRecording& recording)
{
    return WithoutThrowing(u"Withdraw", [&] { return Remove(u"Withdraw", MarkKey(recording)); });
}
