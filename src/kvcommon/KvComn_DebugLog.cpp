#include "KvComn_DebugLog.h"

#include "KvComn_DebugLogConfig.h"
#include "KvComn_DebugLogLine.h"
#include "KvComn_String.h"

namespace KvCommon
{
namespace
{
// Set when the process's logger has been destroyed at exit: later trace calls, from
// destructors that run after it, write nothing.
std::atomic<bool> g_globalDestroyed{false};

// Puts the thread's last error back as it was found.
class LastErrorKeeper
{
public:
    LastErrorKeeper() : m_dwError(::GetLastError()) {}
    ~LastErrorKeeper() { ::SetLastError(m_dwError); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD m_dwError;
};

// The process's logger; only it marks its own destruction.
class GlobalDebugLog : public DebugLog
{
public:
    ~GlobalDebugLog() override { g_globalDestroyed = true; }
};

// The message of a trace call, formatted in a buffer that grows until the text fits. A
// string exception gives the empty message; any other exception passes.
std::u16string FormatTraceMessage(LPCWSTR format, va_list args)
{
    std::u16string message;
    try
    {
        size_t length = String::GetInitialSize();
        while (!String::FormatV(message, length, format, args))
        {
        }
    }
    catch (String::Exception* e)
    {
        delete e;
        message.clear();
    }
    return message;
}
} // namespace

DebugLog::DebugLog() : m_bInitialized(false), m_bEnabled(false), m_dwLevelMask(0), m_hTrace(nullptr)
{
}

DebugLog::~DebugLog()
{
    // A logger still initialised hands its handle back before the library goes.
    Synchronize::SingleLock hold(&m_WriteLock);
    if (m_hTrace)
        StopLibrary();
}

DebugLog& DebugLog::Global()
{
    static GlobalDebugLog log;
    return log;
}

bool DebugLog::Initialize(const std::u16string& moduleName, const Storage::Key& location,
                          const std::u16string& libraryFolder)
{
    Synchronize::SingleLock hold(&m_WriteLock);
    try
    {
        SetModuleName(moduleName);
        Library::KvDbgConfigBlock block{};
        DebugLogConfig::Switches switches;
        if (!DebugLogConfig::Read(moduleName, location, block, switches))
            return false;
        SetEnabled(switches.enabled, switches.levelMask);
        if (!IsInitialized() && !StartLibrary(libraryFolder, block))
            return false;
        SetInitialized(true);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool DebugLog::Uninitialize()
{
    Synchronize::SingleLock hold(&m_WriteLock);
    if (!IsInitialized())
        return false;
    if (m_KvDbg.IsInitialized())
        StopLibrary();
    SetInitialized(false);
    SetEnabled(false, 0);
    return true;
}

bool DebugLog::StartLibrary(const std::u16string& libraryFolder, const Library::KvDbgConfigBlock& block)
{
    if (!m_KvDbg.Initialize(libraryFolder))
        return false;
    PVOID handle = nullptr;
    const DWORD result = m_KvDbg.m_pfnKvDbgInitialize(&handle, &block);
    m_hTrace = handle;
    if (result != 0 || !handle)
    {
        StopLibrary();
        return false;
    }
    return true;
}

void DebugLog::StopLibrary()
{
    if (m_hTrace && m_KvDbg.m_pfnKvDbgUninitialize)
        m_KvDbg.m_pfnKvDbgUninitialize(m_hTrace);
    m_hTrace = nullptr;
    m_KvDbg.Uninitialize();
}

bool DebugLog::Trace(LPCSTR sourcePath, DWORD line, DWORD level, LPCWSTR format, ...)
{
    if (g_globalDestroyed)
        return false;
    va_list args;
    va_start(args, format);
    const bool result = Global().TraceV(sourcePath, line, level, format, args);
    va_end(args);
    return result;
}

bool DebugLog::TraceV(LPCSTR sourcePath, DWORD line, DWORD level, LPCWSTR format, va_list args)
{
    LastErrorKeeper keeper;
    if (!IsInitialized())
        return false;
    if (!IsEnabled())
        return true;
    if (!IsLevelEnabled(level))
        return false;
    try
    {
        const std::u16string message = FormatTraceMessage(format, args);
        SYSTEMTIME time{};
        ::GetLocalTime(&time);
        std::u16string text;
        try
        {
            text = DebugLogLine::Build(time, ::GetCurrentProcessId(), ::GetCurrentThreadId(), level,
                                       GetModuleName(), message, sourcePath, line);
        }
        catch (String::Exception* e)
        {
            delete e;
            text.clear();
        }
        return HandOver(time, text);
    }
    catch (...)
    {
        return false;
    }
}

bool DebugLog::HandOver(const SYSTEMTIME& time, const std::u16string& line)
{
    Synchronize::SingleLock hold(&m_WriteLock);
    if (!m_KvDbg.m_pfnKvDbgTrace)
        return false;
    return m_KvDbg.m_pfnKvDbgTrace(m_hTrace, &time, line.c_str()) == 0;
}

bool DebugLog::IsInitialized() const
{
    return m_bInitialized.load(std::memory_order_acquire);
}

bool DebugLog::IsEnabled() const
{
    return m_bEnabled.load(std::memory_order_acquire);
}

bool DebugLog::IsLevelEnabled(DWORD level) const
{
    return (level & m_dwLevelMask.load(std::memory_order_acquire)) != 0;
}

void DebugLog::SetInitialized(bool initialized)
{
    m_bInitialized.store(initialized, std::memory_order_release);
}

void DebugLog::SetEnabled(bool enabled, DWORD levelMask)
{
    m_dwLevelMask.store(levelMask, std::memory_order_release);
    m_bEnabled.store(enabled, std::memory_order_release);
}

std::u16string DebugLog::GetModuleName() const
{
    Synchronize::SingleLock hold(&m_StateLock);
    return m_strModuleName;
}

void DebugLog::SetModuleName(const std::u16string& moduleName)
{
    Synchronize::SingleLock hold(&m_StateLock);
    m_strModuleName = moduleName;
}

bool InitializeDebugLog(const std::u16string& libraryFolder, const std::u16string& moduleName,
                        const Storage::Key& location)
{
    return DebugLog::Global().Initialize(moduleName, location, libraryFolder);
}

bool UninitializeDebugLog()
{
    return DebugLog::Global().Uninitialize();
}
} // namespace KvCommon
