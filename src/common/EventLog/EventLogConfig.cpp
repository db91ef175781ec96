#include "EventLogConfig.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr const char16_t* kEventLogKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog";
constexpr const char16_t* kServiceSessionKey = u"Software\\Korvalenti\\Brindlex\\2\\DebugLog\\ServiceSession";

constexpr DWORD kClassCount = 9; // the event classes 1 << 0 to 1 << 8
constexpr DWORD kAllBits = 0x7FFFFFFF;
// Class 0x4 leaves its sub-class 0x2 off unless the registry turns it on.
constexpr DWORD kClass4SubDefault = 0x7FFFFFFD;
constexpr int kDefaultPriority = THREAD_PRIORITY_LOWEST;

// One REG_DWORD of HKLM with its default; the query's error goes to `error`.
DWORD Query(const std::u16string& key, const char16_t* name, DWORD fallback, DWORD& error)
{
    error = ERROR_SUCCESS;
    return KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, key, name, &fallback, 0, &error);
}

// Reads one value of the event-log key and traces it.
DWORD QueryTraced(const char16_t* name, DWORD fallback)
{
    DWORD error = ERROR_SUCCESS;
    DWORD value = Query(kEventLogKey, name, fallback, error);
    KVTRACE(Level::Fact, u"CEventLogConfig::Load() - %s: 0x%08x, [0x%08x]", name, value, error);
    return value;
}

DWORD QueryServiceSession(const char16_t* name, DWORD fallback)
{
    DWORD error = ERROR_SUCCESS;
    DWORD value = Query(kServiceSessionKey, name, fallback, error);
    KVTRACE(Level::Fact, u"CEventLogConfig::Load() - %s\\%s: 0x%08x, [0x%08x]", kServiceSessionKey, name, value, error);
    return value;
}
} // namespace

bool ConvertToThreadPriority(int value, int& priority)
{
    switch (value)
    {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        priority = value;
        return true;
    default:
        KVTRACE(Level::Failure, u"*** ConvertToThreadPriority() - Unsupported thread priority. [%d]", value);
        return false;
    }
}

bool ConvertToEventLogMaskString(DWORD mask, std::u16string& text)
{
    text.clear();
    try
    {
        KvCommon::String::Format(text, u"0x%08x", mask);
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** ::ConvertToEventLogMaskString() - KvCommon::String::Format(0x%08x) failed.", mask);
        return false;
    }
    return true;
}

CEventLogConfig::CEventLogConfig(HMODULE resourceInstance)
{
    Reset();
    m_hResourceInstance = resourceInstance;
}

void CEventLogConfig::Reset()
{
    m_bEnable = false;
    m_dwLevelState = 0;
    m_dwEnableState = 0;
    m_bAccountNameLookup = false;
    m_hResourceInstance = nullptr;
    m_bServiceSessionDebugLogEnable = false;
    m_dwServiceSessionDebugLogLevel = 0;
    m_SubEnableStates.clear();
    m_nEventLogThreadPriority = 0;
}

HRESULT CEventLogConfig::Load()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CEventLogConfig::Load()...");
    Reset();
    HRESULT hr = RX::Result::kSuccess;
    m_bEnable = QueryTraced(u"Enable", 1) != 0;
    m_dwLevelState = QueryTraced(u"LevelState", kAllBits);
    m_dwEnableState = QueryTraced(u"EnableState", kAllBits);
    for (DWORD i = 0; i < kClassCount; ++i)
    {
        const DWORD mask = 1u << i;
        std::u16string subkey;
        if (!ConvertToEventLogMaskString(mask, subkey))
        {
            KVTRACE(Level::Failure, u"*** CEventLogConfig::Load() - ::ConvertToEventLogMaskString(0x%08x(%ld)) failed.",
                    mask, static_cast<LONG>(i));
            hr = RX::Result::kInvalidState;
            break;
        }
        std::u16string key = kEventLogKey;
        KvCommon::String::AddBackslash(key);
        key += subkey;
        DWORD error = ERROR_SUCCESS;
        DWORD state = Query(key, u"EnableState", mask == 0x4 ? kClass4SubDefault : kAllBits, error);
        KVTRACE(Level::Fact, u"CEventLogConfig::Load() - %s(%s): 0x%08x, [0x%08x]", u"EnableState", key.c_str(),
                state, error);
        m_SubEnableStates[mask] = state;
    }
    if (FAILED(hr))
    {
        Reset();
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogConfig::Load()...");
        return RX::Result::kInvalidState;
    }
    m_bAccountNameLookup = QueryTraced(u"AccountNameLookup", 1) != 0;
    m_bServiceSessionDebugLogEnable = QueryServiceSession(u"Enable", 0) != 0;
    m_dwServiceSessionDebugLogLevel = QueryServiceSession(u"Level", 256);
    int priority = static_cast<int>(QueryTraced(u"EventLogThreadPriority", static_cast<DWORD>(kDefaultPriority)));
    m_nEventLogThreadPriority = 0;
    ConvertToThreadPriority(priority, m_nEventLogThreadPriority);
    KVTRACE(Level::EnterLeave, u"[Leave] CEventLogConfig::Load()...");
    return RX::Result::kSuccess;
}

template <class T> T CEventLogConfig::Read(const char16_t* getter, const T& field)
{
    KVTRACE(Level::Fine, u"[Enter] CEventLogConfig::%s()...", getter);
    KvCommon::Synchronize::SingleLock lock(&m_Lock);
    KVTRACE(Level::Fine, u"[Leave] CEventLogConfig::%s()...", getter);
    return field;
}

bool CEventLogConfig::IsEnabled()
{
    return Read(u"IsEnabled", m_bEnable);
}

DWORD CEventLogConfig::GetLevelState()
{
    return Read(u"GetLevelState", m_dwLevelState);
}

DWORD CEventLogConfig::GetEnableState()
{
    return Read(u"GetEnableState", m_dwEnableState);
}

DWORD CEventLogConfig::GetSubEnableState(DWORD eventMask)
{
    KVTRACE(Level::Fine, u"[Enter] CEventLogConfig::GetSubEnableState()...");
    KvCommon::Synchronize::SingleLock lock(&m_Lock);
    auto found = m_SubEnableStates.find(eventMask);
    if (found == m_SubEnableStates.end())
    {
        KVTRACE(Level::Failure, u"*** CEventLogConfig::GetSubEnableState() - _ulEventMask was not found. [0x%08x]",
                eventMask);
        KVTRACE(Level::EnterLeave, u"[Leave] CEventLogConfig::GetSubEnableState()...");
        return 0;
    }
    KVTRACE(Level::Fine, u"[Leave] CEventLogConfig::GetSubEnableState()...");
    return found->second;
}

HMODULE CEventLogConfig::GetResourceInstance()
{
    return Read(u"GetResourceInstance", m_hResourceInstance);
}

bool CEventLogConfig::IsAccountNameLookupEnabled()
{
    return Read(u"IsAccountNameLookupEnabled", m_bAccountNameLookup);
}

int CEventLogConfig::GetEventLogThreadPriority()
{
    return Read(u"GetEventLogThreadPriority", m_nEventLogThreadPriority);
}
