// The program's command line: the one verb of the run, turned into the window message that
// start-up posts to the hidden frame.
//
//   message 0x401 (framework actions), wParam the action: /Start 1, /Stop 2,
//       /UpdateQDXDriver 3, /UpdateULVRADriver 4
//   message 0x402 (status checks), wParam the check: /Admin 1, /Service 2,
//       /CheckUiInstance 3, /UserSession 4, /CheckCaseSensitive 5
//   message 0x403 (/Msg, a message box), wParam the address of the box's text (a CString made
//       with new, deleted by the handler), lParam the box's type; the options after /Msg:
//       Text=<text>, Type=<number, radix 0>, Def=<predefined id: text and type>
//
// Flags start with "/" or "-" and match only as the whole word, A-Z in any case; the last verb
// counts and a flag that is no verb forgets every verb before it. No argument makes parsing
// fail: refused arguments are logged and skipped, and GetMessageParameters says whether the
// verb is complete.
#pragma once

#include <afxwin.h>

#include <memory>
#include <span>
#include <vector>

// One verb: the flag's word, and the message and action that start-up posts for it.
struct RXMdCtVerb
{
    LPCWSTR pszVerb;
    UINT uiMessage;
    WPARAM wParam;    // unused for Msg
    LPCWSTR pszTrace; // the fact line of a match, or null
};

// Every verb the command line takes, in the order they are matched: the one list the parser
// reads, and the frame must have a handler for each.
std::span<const RXMdCtVerb> RXMdCtVerbs();

class CRXMdCtCommandLineInfo : public CCommandLineInfo
{
public:
    CRXMdCtCommandLineInfo();
    ~CRXMdCtCommandLineInfo() override;

    // Forgets the verb: message, wParam and lParam back to 0 (m_bDefine stays).
    void Reset();
    void ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast) override;
    // One option of the /Msg verb.
    void ParseParamMessage(const WCHAR* pszParam);
    // True with the message and its parameters when the verb is complete; the outputs stay
    // untouched otherwise. A /Msg text handed out here belongs to the message from then on;
    // every other text made while parsing is deleted with the record.
    bool GetMessageParameters(UINT* puiMessage, WPARAM* pwParam, LPARAM* plParam);

private:
    // A new text for the /Msg verb, kept by the record until it is handed out; null when it
    // cannot be made.
    CString* MakeText(const WCHAR* pszText);

    UINT m_uiMessage;
    WPARAM m_wParam;
    LPARAM m_lParam;
    bool m_bDefine; // text and type come from a predefined id: Text= and Type= are refused
    std::vector<std::unique_ptr<CString>> m_OwnedTexts;
};
