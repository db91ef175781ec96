#include "RXSuppSrvCtl.h"

#include "KvComn_CriticalSection.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_Service.h"
#include "KvComn_String.h"
#include "RXSuppUtil.h"
#include "RX_ResultCodes.h"
#include "RX_ServiceControl.h"
#include "RX_Utility.h"

#include <new>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr WCHAR kMainServiceName[] = u"KVBXService";
constexpr WCHAR kCommServiceName[] = u"kvcomm";
constexpr WCHAR kUlvraServiceName[] = u"KVBMServer";
constexpr WCHAR kUlvraKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ULVRA";
constexpr WCHAR kPendingWaitTime[] = u"ServicePendingStatusWaitTime";
constexpr WCHAR kPendingRetryCount[] = u"ServicePendingStatusRetryCount";
constexpr DWORD kDefaultPendingWaitTime = 100;
constexpr DWORD kDefaultPendingRetryCount = 100;
constexpr DWORD kStopWaitChecks = 720;
constexpr DWORD kStopWaitPause = 1000;
constexpr WCHAR kClientLibrary[] = u"kvbmcli.dll";

// Guards the instance's creation and every change of its exclusion, including the one at
// process exit: constructed during static initialisation and never destroyed, so that it
// outlives the instance.
KvCommon::Synchronize::CriticalSection& InstanceLock()
{
    static auto* lock = new KvCommon::Synchronize::CriticalSection;
    return *lock;
}
[[maybe_unused]] KvCommon::Synchronize::CriticalSection& g_InstanceLock = InstanceLock();
} // namespace

CRXSuppSrvCtl* CRXSuppSrvCtl::GetInstance()
{
    KvCommon::Synchronize::SingleLock lock(&InstanceLock());
    static CRXSuppSrvCtl instance; // destroyed at process exit
    return &instance;
}

CRXSuppSrvCtl::CRXSuppSrvCtl() : m_pExcludeCurrentProcess(nullptr) {}

CRXSuppSrvCtl::~CRXSuppSrvCtl()
{
    UnExcludeProcess();
}

HRESULT CRXSuppSrvCtl::StartSrv(bool exclude)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXSuppSrvCtl::StartSrv()...");
    HRESULT hr = ServiceControl::IsServiceRunning(nullptr);
    if (hr != kSuccess)
    {
        hr = ServiceControl::StartService();
        if (hr < 0)
        {
            KVTRACE(Level::Failure, u"*** CRXSuppSrvCtl::StartSrv() - ServiceControl::StartService() failed. [0x%08x]",
                    hr);
            return kFailed;
        }
        hr = ServiceControl::WaitServiceStartCompletion(nullptr, true);
        if (hr < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** CRXSuppSrvCtl::StartSrv() - ServiceControl::WaitServiceStartCompletion() failed. [0x%08x]",
                    hr);
            return kFailed;
        }
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXSuppSrvCtl::StartSrv()...");
    return exclude ? ExcludeProcess() : kSuccess;
}

HRESULT CRXSuppSrvCtl::StopSrv(bool unexclude)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXSuppSrvCtl::StopSrv()...");
    HRESULT hr = ServiceControl::StopService();
    if (hr < 0)
    {
        KVTRACE(Level::Failure, u"*** CRXSuppSrvCtl::StopSrv() - ServiceControl::StopService() failed. [0x%08x]", hr);
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXSuppSrvCtl::StopSrv()...");
    return unexclude ? UnExcludeProcess() : kSuccess;
}

HRESULT CRXSuppSrvCtl::WaitSrvUntilStop()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXSuppSrvCtl::WaitSrvUntilStop()...");
    HRESULT hrResult = kSuccess;
    DWORD dwChecks = kStopWaitChecks, dwPause = kStopWaitPause;
    HRESULT hr = ServiceControl::WaitServiceStop(dwChecks, dwPause, kMainServiceName);
    if (hr != kSuccess)
    {
        KVTRACE(Level::Failure,
                u"*** CRXSuppSrvCtl::WaitSrvUntilStop() - ServiceControl::WaitServiceStop() failed. [0x%08x]", hr);
        hrResult = kFailed;
    }
    dwChecks = kStopWaitChecks;
    dwPause = kStopWaitPause;
    hr = ServiceControl::WaitServiceStop(dwChecks, dwPause, kCommServiceName);
    if (hr < 0)
        KVTRACE(Level::Failure,
                u"*** CRXSuppSrvCtl::WaitSrvUntilStop() - ServiceControl::WaitServiceStop(%s) failed. [0x%08x]",
                kCommServiceName, hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CRXSuppSrvCtl::WaitSrvUntilStop()...[0x%08x]", hrResult);
    return hrResult;
}

HRESULT CRXSuppSrvCtl::UlvraSrvRunning(bool* pbRunning)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXSuppSrvCtl::UlvraSrvRunning()...");
    if (!pbRunning)
    {
        KVTRACE(Level::Failure, u"*** CRXSuppSrvCtl::UlvraSrvRunning() - pbRunning is NULL.");
        return kEmptyArgument;
    }
    *pbRunning = false;
    DWORD dwError = ERROR_SUCCESS;
    const DWORD dwDefaultWaitTime = kDefaultPendingWaitTime, dwDefaultRetryCount = kDefaultPendingRetryCount;
    DWORD dwWaitTime = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kUlvraKey, kPendingWaitTime,
                                                          &dwDefaultWaitTime, 0, &dwError);
    KVTRACE(Level::Fact, u"*** CRXSuppSrvCtl::UlvraSrvRunning() - %s: %u, [0x%08x]", kPendingWaitTime, dwWaitTime,
            dwError);
    DWORD dwMaxRetryCount = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kUlvraKey, kPendingRetryCount,
                                                               &dwDefaultRetryCount, 0, &dwError);
    KVTRACE(Level::Fact, u"*** CRXSuppSrvCtl::UlvraSrvRunning() - %s: %u, [0x%08x]", kPendingRetryCount,
            dwMaxRetryCount, dwError);
    DWORD dwCount = 0;
    for (; dwCount < dwMaxRetryCount; ++dwCount)
    {
        KVTRACE(Level::Fact, u"*** CRXSuppSrvCtl::UlvraSrvRunning() - dwMaxRetryCount=[%u] dwCount=[%u] dwWaitTime=[%u]",
                dwMaxRetryCount, dwCount, dwWaitTime);
        SERVICE_STATUS status{};
        if (!KvCommon::Service::QueryStatus(kUlvraServiceName, status, &dwError))
        {
            // A service that is not installed does not run (after an engine update that
            // failed, say): nothing to be excluded from.
            if (dwError == ERROR_SERVICE_DOES_NOT_EXIST)
            {
                KVTRACE(Level::Fact, u"*** CRXSuppSrvCtl::UlvraSrvRunning() - service is not installed. [0x%08x]",
                        dwError);
                break;
            }
            KVTRACE(Level::Failure,
                    u"*** CRXSuppSrvCtl::UlvraSrvRunning() - failed to query service status. hResult=[0x%08x]",
                    dwError);
            return kFailed;
        }
        if (!IsPendingState(status.dwCurrentState))
        {
            if (KvCommon::Service::Base::IsRunning(status))
            {
                // Two blanks after the dash: the line's text as it stands.
                KVTRACE(Level::Fact, u"*** CRXSuppSrvCtl::UlvraSrvRunning() -  service is started.");
                *pbRunning = true;
            }
            break;
        }
        ::Sleep(dwWaitTime);
    }
    if (dwCount == dwMaxRetryCount)
        return kFailed;
    KVTRACE(Level::EnterLeave, u"[Leave] CRXSuppSrvCtl::UlvraSrvRunning()...");
    return kSuccess;
}

bool CRXSuppSrvCtl::IsPendingState(DWORD dwState)
{
    return dwState == SERVICE_STOP_PENDING || dwState == SERVICE_START_PENDING ||
           dwState == SERVICE_CONTINUE_PENDING || dwState == SERVICE_PAUSE_PENDING;
}

HRESULT CRXSuppSrvCtl::ExcludeProcess()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXSuppSrvCtl::ExcludeProcess()...");
    if (!RXSuppUtil::IsInstalled(true) || ServiceControl::IsServiceRunning(nullptr) != kSuccess)
    {
        KVTRACE(Level::Fact, u"CRXSuppSrvCtl::ExcludeProcess(): product not installed or service is not running.");
        return kSuccess;
    }
    bool bRunning = false;
    HRESULT hr = UlvraSrvRunning(&bRunning);
    if (hr < 0)
    {
        KVTRACE(Level::Failure, u"*** CRXSuppSrvCtl::ExcludeProcess() - UlvraSrvRunning() failed. hResult=[0x%08x]", hr);
        return kFailed;
    }
    if (!bRunning)
    {
        KVTRACE(Level::Fact, u"CRXSuppSrvCtl::ExcludeProcess(): ulvra not running.");
        return kNotApplicable;
    }
    KvCommon::Synchronize::SingleLock lock(&InstanceLock());
    delete m_pExcludeCurrentProcess; // readmits the process
    m_pExcludeCurrentProcess = nullptr;

    std::u16string strPath = GetInstalledFolder();
    KvCommon::String::AddBackslash(strPath);
    strPath += kClientLibrary;
    KVTRACE(Level::EnterLeave, u"CRXSuppSrvCtl::ExcludeProcess()... client dll [%s]", strPath.c_str());
    m_pExcludeCurrentProcess = new (std::nothrow) Ulvra::CExcludeCurrentProcess(strPath);
    if (!m_pExcludeCurrentProcess)
    {
        KVTRACE(Level::Failure, u"*** CRXSuppSrvCtl::ExcludeProcess(): new Ulvra::CExcludeCurrentProcess() fail.");
        return kFailed;
    }
    if (!m_pExcludeCurrentProcess->IsExcluded())
    {
        KVTRACE(Level::Failure, u"*** CRXSuppSrvCtl::ExcludeProcess(): Failed to exclude current process.");
        delete m_pExcludeCurrentProcess;
        m_pExcludeCurrentProcess = nullptr;
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXSuppSrvCtl::ExcludeProcess()...");
    return kSuccess;
}

HRESULT CRXSuppSrvCtl::UnExcludeProcess()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXSuppSrvCtl::UnExcludeProcess()...");
    KvCommon::Synchronize::SingleLock lock(&InstanceLock());
    delete m_pExcludeCurrentProcess; // readmits the process
    m_pExcludeCurrentProcess = nullptr;
    KVTRACE(Level::EnterLeave, u"[Leave] CRXSuppSrvCtl::UnExcludeProcess()...");
    return kSuccess;
}
