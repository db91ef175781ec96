#include "KvPfwProtectionRestorer.h"

#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

CKvPfwProtectionRestorer::CKvPfwProtectionRestorer(RX::AccessControl::ObjectSecurity& security,
                                                   LPCWSTR pszOperation)
    : m_security(security), m_pszOperation(pszOperation)
{
}

CKvPfwProtectionRestorer::~CKvPfwProtectionRestorer()
{
    const HRESULT hr = m_security.EnableSecureAccessRights();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::%s() - EnableSecureAccessRights() failed. [0x%08x]",
                m_pszOperation, hr);
}
