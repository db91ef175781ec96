// CCommandLineInfo: the framework's own reading of the arguments.
#include "afxapp.h"

#include <wcrt.h>

void CCommandLineInfo::ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    if (pszParam && bFlag)
    {
        if (_wcsicmp(pszParam, u"Embedding") == 0)
            m_bRunEmbedded = TRUE;
        else if (_wcsicmp(pszParam, u"Automation") == 0)
            m_bRunAutomated = TRUE;
    }
    else if (pszParam && m_strFileName.IsEmpty())
    {
        m_strFileName = pszParam;
    }
    if (bLast)
    {
        if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
            m_nShellCommand = FileOpen;
        m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
    }
}
