#include "RXMdCtCommandLineInfo.h"

#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RXMdCtMessages.h"
#include "Resource.h"

#include <wcrt.h>

#include <algorithm>
#include <new>

namespace Level = KvCommon::TraceLevel;

#define PARSE_PARAM u"*** CRXMdCtCommandLineInfo::ParseParam() - "
#define PARSE_PARAM_MESSAGE u"*** CRXMdCtCommandLineInfo::ParseParamMessage() - "
#define GET_MESSAGE_PARAMETERS u"*** CRXMdCtCommandLineInfo::GetMessageParameters() - "

namespace
{
const RXMdCtVerb kVerbs[] = {
    {u"Start", WM_RXMDCT_FRAMEWORK, RXMDCT_FRAMEWORK_START, PARSE_PARAM u"Find Start Framework Command. [%s]"},
    {u"Stop", WM_RXMDCT_FRAMEWORK, RXMDCT_FRAMEWORK_STOP, PARSE_PARAM u"Find Stop Framework Command. [%s]"},
    {u"UpdateQDXDriver", WM_RXMDCT_FRAMEWORK, RXMDCT_FRAMEWORK_UPDATE_QDX,
     PARSE_PARAM u"Find UpdateQDXDriver  Framework Command. [%s]"},
    {u"UpdateULVRADriver", WM_RXMDCT_FRAMEWORK, RXMDCT_FRAMEWORK_UPDATE_ULVRA,
     PARSE_PARAM u"Find UpdateULVRADriver Framework Command. [%s]"},
    {u"Admin", WM_RXMDCT_STATUS, RXMDCT_STATUS_ADMIN, PARSE_PARAM u"Find Check Administrator Command. [%s]"},
    {u"Service", WM_RXMDCT_STATUS, RXMDCT_STATUS_SERVICE, PARSE_PARAM u"Find Check Service Command. [%s]"},
    {u"CheckUiInstance", WM_RXMDCT_STATUS, RXMDCT_STATUS_UI_INSTANCE, PARSE_PARAM u"Find Check UI Instance Command. [%s]"},
    {u"UserSession", WM_RXMDCT_STATUS, RXMDCT_STATUS_USER_SESSION, PARSE_PARAM u"Find Check Session Command. [%s]"},
    {u"CheckCaseSensitive", WM_RXMDCT_STATUS, RXMDCT_STATUS_CASE_SENSITIVE, nullptr},
    {u"Msg", WM_RXMDCT_MESSAGE, 0, PARSE_PARAM u"Find Message Command. [%s]"},
};

struct PredefinedId
{
    LPCWSTR pszKeyword;
    UINT nID;
    UINT uType;
    LPCWSTR pszTrace;
};

#define FIND_ID(text) PARSE_PARAM_MESSAGE u"Find " text u" Command. [%s]"
const PredefinedId kPredefinedIds[] = {
    {u"ErrorFatal", IDS_ERROR_FATAL, MB_OK | MB_ICONERROR, FIND_ID(u"Error General")},
    {u"ErrorInvalid", IDS_ERROR_INVALID, MB_OK | MB_ICONERROR, FIND_ID(u"Error Invalid")},
    {u"ErrorStop", IDS_ERROR_STOP, MB_OK | MB_ICONERROR, FIND_ID(u"Error Stop")},
    {u"ErrorStart", IDS_ERROR_START, MB_OK | MB_ICONERROR, FIND_ID(u"Error Start")},
    {u"AskDeploy", IDS_ASK_DEPLOY, MB_OKCANCEL | MB_ICONQUESTION, FIND_ID(u"Question Deploy")},
    {u"AskReboot", IDS_ASK_REBOOT, MB_OK | MB_ICONINFORMATION, FIND_ID(u"Question Reboot")},
    {u"NotInstalled", IDS_NOT_INSTALLED, MB_OK | MB_ICONINFORMATION, FIND_ID(u"Information Not Installed")},
    {u"NotAdministrator", IDS_NOT_ADMINISTRATOR, MB_OK | MB_ICONINFORMATION,
     FIND_ID(u"Information Not Administrator")},
};
#undef FIND_ID

// The whole word, A-Z without case: compared over one character more than the word, so that
// the terminator must match too.
bool IsWord(const WCHAR* pszText, LPCWSTR pszWord)
{
    size_t length = std::max(wcslen(pszText), wcslen(pszWord) + 1);
    return _wcsnicmp(pszText, pszWord, length) == 0;
}

// False, with the operation's failure line, for a null or empty argument.
bool IsUsable(const WCHAR* pszParam, LPCWSTR pszNullLine, LPCWSTR pszEmptyLine)
{
    if (!pszParam)
    {
        KVTRACE(Level::Failure, pszNullLine);
        return false;
    }
    if (pszParam[0] == u'\0')
    {
        KVTRACE(Level::Failure, pszEmptyLine);
        return false;
    }
    return true;
}

// The value after the key when the text starts with it (A-Z without case), else null.
const WCHAR* ValueOf(const WCHAR* pszText, LPCWSTR pszKey)
{
    size_t length = wcslen(pszKey);
    return _wcsnicmp(pszText, pszKey, length) == 0 ? pszText + length : nullptr;
}
} // namespace

std::span<const RXMdCtVerb> RXMdCtVerbs()
{
    return kVerbs;
}

CRXMdCtCommandLineInfo::CRXMdCtCommandLineInfo() : m_uiMessage(0), m_wParam(0), m_lParam(0), m_bDefine(false) {}

CRXMdCtCommandLineInfo::~CRXMdCtCommandLineInfo() = default;

void CRXMdCtCommandLineInfo::Reset()
{
    m_uiMessage = 0;
    m_wParam = 0;
    m_lParam = 0;
}

void CRXMdCtCommandLineInfo::ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtCommandLineInfo::ParseParam()...");
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast); // its results are not used, on purpose
    if (!IsUsable(pszParam, PARSE_PARAM u"_ptszParam was invalid.", PARSE_PARAM u"tszOption was empty."))
        return;
    if (bFlag)
    {
        for (const RXMdCtVerb& verb : kVerbs)
        {
            if (!IsWord(pszParam, verb.pszVerb))
                continue;
            if (verb.uiMessage == WM_RXMDCT_MESSAGE)
            {
                // A 0x403 message carries nothing but a text: another verb's action goes.
                if (m_uiMessage != WM_RXMDCT_MESSAGE)
                {
                    m_wParam = 0;
                    m_lParam = 0;
                }
                m_bDefine = false;
            }
            else
            {
                m_wParam = verb.wParam;
            }
            m_uiMessage = verb.uiMessage;
            if (verb.pszTrace)
                KVTRACE(Level::Fact, verb.pszTrace, pszParam);
            return;
        }
        Reset();
        KVTRACE(Level::Failure, PARSE_PARAM u"Specified Command is not supported. [%s]", pszParam);
        return;
    }
    if (m_uiMessage == WM_RXMDCT_MESSAGE)
        ParseParamMessage(pszParam);
    else
        KVTRACE(Level::Failure, PARSE_PARAM u"Specified Command is not supported. [%s]", pszParam);
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtCommandLineInfo::ParseParam()...");
}

void CRXMdCtCommandLineInfo::ParseParamMessage(const WCHAR* pszParam)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtCommandLineInfo::ParseParamMessage()...");
    if (!IsUsable(pszParam, PARSE_PARAM_MESSAGE u"_ptszParam was invalid.", PARSE_PARAM_MESSAGE u"tszOption was empty."))
        return;
    if (const WCHAR* pszValue = ValueOf(pszParam, u"Text="))
    {
        if (pszValue[0] == u'\0')
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Specified Option was invalid. [%s]", pszParam);
        else if (m_bDefine)
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Text has been already set as define. [%s]", pszParam);
        else if (m_wParam != 0)
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Text has been already set. [%s]", pszParam);
        else if (CString* pText = MakeText(pszValue))
        {
            m_wParam = reinterpret_cast<WPARAM>(pText);
            KVTRACE(Level::Fact, PARSE_PARAM_MESSAGE u"Find Text Option. [%s]", pText->GetString());
        }
        else
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"ptszText was invalid. [%s]", pszParam);
        return;
    }
    if (const WCHAR* pszValue = ValueOf(pszParam, u"Type="))
    {
        DWORD dwType = 0;
        if (pszValue[0] == u'\0')
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Specified Option was invalid. [%s]", pszParam);
        else if (m_bDefine)
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Type has been already set as define. [%s]", pszParam);
        else if (m_lParam != 0)
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Type has been already set. [%s]", pszParam);
        else if (!KvCommon::String::StrToUl(dwType, pszValue, 0))
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"KvCommon::String::StrToUl() failed. [%s]", pszValue);
        else
        {
            m_lParam = static_cast<LPARAM>(dwType);
            KVTRACE(Level::Fact, PARSE_PARAM_MESSAGE u"Find Type Option. [%lu]", dwType);
        }
        return;
    }
    if (const WCHAR* pszValue = ValueOf(pszParam, u"Def="))
    {
        if (pszValue[0] == u'\0')
        {
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Specified Option was invalid. [%s]", pszParam);
            return;
        }
        if (m_wParam != 0)
        {
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Text has been already set. [%s]", pszParam);
            return;
        }
        const PredefinedId* pId = nullptr;
        for (const PredefinedId& id : kPredefinedIds)
        {
            if (IsWord(pszValue, id.pszKeyword))
            {
                pId = &id;
                break;
            }
        }
        if (!pId)
        {
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"Specified Id was not supported. [%s]", pszValue);
            return;
        }
        KVTRACE(Level::Fact, pId->pszTrace, pszValue);
        CString cString;
        if (!cString.LoadString(pId->nID))
        {
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"cString.LoadString() failed. [%lu]", pId->nID);
            return;
        }
        CString* pText = MakeText(cString);
        if (!pText)
        {
            KVTRACE(Level::Failure, PARSE_PARAM_MESSAGE u"ptszText was invalid. [%s]", pszValue);
            return;
        }
        m_wParam = reinterpret_cast<WPARAM>(pText);
        m_lParam = static_cast<LPARAM>(pId->uType);
        m_bDefine = true;
        KVTRACE(Level::Fact, PARSE_PARAM_MESSAGE u"Find Id Option. [%s][%lu]", pText->GetString(), pId->uType);
        return;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtCommandLineInfo::ParseParamMessage()...");
}

bool CRXMdCtCommandLineInfo::GetMessageParameters(UINT* puiMessage, WPARAM* pwParam, LPARAM* plParam)
{
    switch (m_uiMessage)
    {
    case 0:
        KVTRACE(Level::Failure, GET_MESSAGE_PARAMETERS u"this->m_uiMessage was invalid.");
        return false;
    case WM_RXMDCT_FRAMEWORK:
    case WM_RXMDCT_STATUS:
    {
        WPARAM last = m_uiMessage == WM_RXMDCT_FRAMEWORK ? RXMDCT_FRAMEWORK_UPDATE_ULVRA : RXMDCT_STATUS_CASE_SENSITIVE;
        if (m_wParam < 1 || m_wParam > last)
        {
            KVTRACE(Level::Failure, GET_MESSAGE_PARAMETERS u"this->m_wParam was invalid. [0x%08x]",
                    static_cast<DWORD>(m_wParam));
            return false;
        }
        break;
    }
    case WM_RXMDCT_MESSAGE:
        if (m_wParam == 0)
        {
            KVTRACE(Level::Failure, GET_MESSAGE_PARAMETERS u"this->m_wParam was invalid.");
            return false;
        }
        break;
    default:
        KVTRACE(Level::Failure, GET_MESSAGE_PARAMETERS u"Specified Command is not supported. [%lu]", m_uiMessage);
        return false;
    }
    if (!puiMessage || !pwParam || !plParam)
    {
        KVTRACE(Level::Failure, GET_MESSAGE_PARAMETERS u"An output was invalid.");
        return false;
    }
    *puiMessage = m_uiMessage;
    *pwParam = m_wParam;
    *plParam = m_lParam;
    if (m_uiMessage == WM_RXMDCT_MESSAGE)
    {
        // The text now travels with the message.
        for (auto& text : m_OwnedTexts)
            if (reinterpret_cast<WPARAM>(text.get()) == m_wParam)
                text.release();
    }
    return true;
}

CString* CRXMdCtCommandLineInfo::MakeText(const WCHAR* pszText)
{
    try
    {
        m_OwnedTexts.reserve(m_OwnedTexts.size() + 1);
        m_OwnedTexts.push_back(std::make_unique<CString>(pszText));
        return m_OwnedTexts.back().get();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
