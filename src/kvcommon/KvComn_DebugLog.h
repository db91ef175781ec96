// The process-wide debug logger. Every operation of the system traces through it:
//
//     KVTRACE(KvCommon::TraceLevel::Failure, u"*** CX::Run() - ::OpenMutexW() failed. [0x%08x]", hr);
//
// KVTRACE passes the source file and line; the logger formats the line (time, process and
// thread, level tag, module name, message, " - file(line)") and hands it to the debug-trace
// library "KvDbg64.dll", which owns the log files. The registry decides whether anything is
// written and which levels; with the built-in defaults nothing is. A trace call never changes
// the thread's last error.
#pragma once

#include "KvComn_CriticalSection.h"
#include "KvComn_LibraryKvDbg.h"
#include "KvComn_StorageKey.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <string>

namespace KvCommon::TraceLevel
{
inline constexpr DWORD EnterLeave = 1; // "[Enter] " and "[Leave] " lines
inline constexpr DWORD Fact = 16;      // facts and values
inline constexpr DWORD Failure = 256;  // failures, lines beginning "*** "
inline constexpr DWORD Detail = 4096;
inline constexpr DWORD Fine = 0x10000;
} // namespace KvCommon::TraceLevel

#define KVTRACE(level, format, ...)                                                                \
    ::KvCommon::DebugLog::Trace(__FILE__, __LINE__, (level), (format)__VA_OPT__(, ) __VA_ARGS__)

namespace KvCommon
{
class DebugLog
{
public:
    DebugLog();
    virtual ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The process's logger.
    static DebugLog& Global();

    // Reads the configuration below the location (its "ServiceSession" or
    // "InteractiveSession" subkey) and, when not yet initialised, loads the library from the
    // folder and hands it the configuration block. A second call re-reads enabled, mask and
    // module name only.
    bool Initialize(const std::u16string& moduleName, const Storage::Key& location, const std::u16string& libraryFolder);
    // Uninitialises and unloads the library; false when not initialised.
    bool Uninitialize();

    // One line through the process's logger: true when handed over or when logging is off;
    // false when not initialised, the level is not selected or the library refused the line.
    static bool Trace(LPCSTR sourcePath, DWORD line, DWORD level, LPCWSTR format, ...);
    // The same through this logger.
    bool TraceV(LPCSTR sourcePath, DWORD line, DWORD level, LPCWSTR format, va_list args);

    bool IsInitialized() const;
    bool IsEnabled() const;
    // True when the level and the mask share a bit.
    bool IsLevelEnabled(DWORD level) const;
    void SetInitialized(bool initialized);
    void SetEnabled(bool enabled, DWORD levelMask);
    std::u16string GetModuleName() const;

private:
    void SetModuleName(const std::u16string& moduleName);
    // Loads the library and hands it the block; false, with the library unloaded, on failure.
    bool StartLibrary(const std::u16string& libraryFolder, const Library::KvDbgConfigBlock& block);
    // Hands the library's handle back and unloads it.
    void StopLibrary();
    bool HandOver(const SYSTEMTIME& time, const std::u16string& line);

    // Single fields, each read and written on its own: atomics serve as the state lock.
    std::atomic<bool> m_bInitialized;
    std::atomic<bool> m_bEnabled;
    std::atomic<DWORD> m_dwLevelMask;
    mutable Synchronize::CriticalSection m_StateLock; // guards the module name
    std::u16string m_strModuleName;
    Library::KvDbg m_KvDbg;
    PVOID m_hTrace;
    Synchronize::CriticalSection m_WriteLock; // Initialize, Uninitialize and each hand-over of a line
};

// Initialize and Uninitialize of the process's logger.
bool InitializeDebugLog(const std::u16string& libraryFolder, const std::u16string& moduleName,
                        const Storage::Key& location);
bool UninitializeDebugLog();
} // namespace KvCommon
