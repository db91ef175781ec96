#include "ExcludeCurrentProcess.h"

#include "KvComn_DebugLog.h"

#include <new>

namespace Level = KvCommon::TraceLevel;

namespace
{
// The exclusion has no interest in the engine's reports and never changes its action.
LONG ExclusionContextCallback(Ulvra::WrapperEventReport*, PVOID, Ulvra::WrapperTypedReport*, DWORD*)
{
    return 0x00040200;
}
} // namespace

namespace Ulvra
{
CExcludeCurrentProcess::CExcludeCurrentProcess(const std::u16string& modulePath)
    : m_pWrapper(nullptr), m_pContext(nullptr), m_dwCurrentPID(0), m_bExcluded(FALSE)
{
    KVTRACE(Level::EnterLeave, u"[Enter] Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess()...");
    try
    {
        m_pWrapper = new (std::nothrow) CClientWrapper;
        if (!m_pWrapper)
        {
            KVTRACE(Level::Failure,
                    u"*** Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess() - m_pWrapper is invalid.");
        }
        else if (HRESULT hr = m_pWrapper->Initialize(modulePath); hr < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess() - m_pWrapper->Initialize() failed. "
                    u"tszModulePath=[%s]",
                    modulePath.c_str());
        }
        else if (m_pContext = m_pWrapper->CreateContext(&ExclusionContextCallback, nullptr); !m_pContext)
        {
            KVTRACE(Level::Failure,
                    u"*** Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess() -  m_pContext is invalid.");
        }
        else
        {
            m_dwCurrentPID = ::GetCurrentProcessId();
            HRESULT hr = m_pContext->AddExceptionProcess(m_dwCurrentPID);
            if (hr < 0)
            {
                // Two blanks after the dash: the line's text as it stands.
                KVTRACE(Level::Failure,
                        u"*** Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess() -  AddExceptionProcess() failed. "
                        u"hResult=[0x%08x] dwCurrentPID=[%u]",
                        hr, m_dwCurrentPID);
            }
            else
            {
                KVTRACE(Level::Fact, u"Current process [%u] is excluded.", m_dwCurrentPID);
                m_bExcluded = TRUE;
            }
        }
    }
    catch (...)
    {
        Discard();
        KVTRACE(Level::Failure,
                u"*** Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess() -  Got unkown exception.");
        m_bExcluded = FALSE;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] Ulvra::CExcludeCurrentProcess::CExcludeCurrentProcess()...");
}

CExcludeCurrentProcess::~CExcludeCurrentProcess()
{
    KVTRACE(Level::EnterLeave, u"[Enter] Ulvra::CExcludeCurrentProcess::~CExcludeCurrentProcess()...");
    try
    {
        if (m_pContext)
        {
            KVTRACE(Level::Fact, u"Current process [%u] is going to be removed from exception list", m_dwCurrentPID);
            HRESULT hr = m_pContext->RemoveExceptionProcess(m_dwCurrentPID);
            if (hr < 0)
                KVTRACE(Level::Failure,
                        u"*** Ulvra::CExcludeCurrentProcess::~CExcludeCurrentProcess() - RemoveExceptionProcess() "
                        u"failed. hResult=[0x%08x] dwCurrentPID=[%u]",
                        hr, m_dwCurrentPID);
            hr = m_pWrapper->ReleaseContext(m_pContext);
            if (hr < 0)
                KVTRACE(Level::Failure,
                        u"*** Ulvra::CExcludeCurrentProcess::~CExcludeCurrentProcess() - ReleaseContext() failed. "
                        u"[0x%08x]",
                        hr);
            m_pContext = nullptr;
        }
        if (m_pWrapper)
        {
            HRESULT hr = m_pWrapper->Uninitialize();
            if (hr < 0)
                KVTRACE(Level::Failure,
                        u"*** Ulvra::CExcludeCurrentProcess::~CExcludeCurrentProcess() - m_pWrapper->Uninitialize() "
                        u"failed. [0x%08x]",
                        hr);
            CClientWrapper::Free(m_pWrapper);
            m_pWrapper = nullptr;
        }
    }
    catch (...)
    {
        Discard();
        KVTRACE(Level::Failure,
                u"*** Ulvra::CExcludeCurrentProcess::~CExcludeCurrentProcess() -  Got unkown exception.");
    }
    m_dwCurrentPID = 0;
    KVTRACE(Level::EnterLeave, u"[Leave] Ulvra::CExcludeCurrentProcess::~CExcludeCurrentProcess()...");
}

void CExcludeCurrentProcess::Discard()
{
    try
    {
        if (m_pContext && m_pWrapper)
            m_pWrapper->ReleaseContext(m_pContext);
        m_pContext = nullptr;
        if (m_pWrapper)
        {
            m_pWrapper->Uninitialize();
            CClientWrapper::Free(m_pWrapper);
            m_pWrapper = nullptr;
        }
    }
    catch (...)
    {
        // Nothing more can be released; the objects are given up.
        m_pContext = nullptr;
        m_pWrapper = nullptr;
    }
}
} // namespace Ulvra
