// The framework's start-up and run: InitInstance, a hidden frame with a message map, the
// posted message, the close-destroy-quit sequence and the exit code from ExitInstance.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afxdisp.h>

#include "afx_test_support.h"

#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr WCHAR kClassName[] = u"AFX_TEST_FRAME_CLASS";

struct Seen
{
    std::vector<UINT> messages; // what the frame's handlers saw, in order
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool frameDeleted = false;
    HWND window = nullptr;
};
Seen g_seen;

class CTestFrame : public CFrameWnd
{
    DECLARE_DYNAMIC(CTestFrame)

public:
    ~CTestFrame() override { g_seen.frameDeleted = true; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        g_seen.messages.push_back(WM_CREATE);
        g_seen.window = m_hWnd;
        return CFrameWnd::OnCreate(lpCreateStruct);
    }
    afx_msg LRESULT OnVerb(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CTestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_USER + 1, &CTestFrame::OnVerb)
END_MESSAGE_MAP()

class CTestApp : public CWinApp
{
public:
    BOOL InitInstance() override;
    int ExitInstance() override
    {
        m_exitInstanceCalls++;
        CWinApp::ExitInstance();
        return static_cast<int>(m_exitCode);
    }

    DWORD m_exitCode = 0x80040201;
    bool m_failAfterWindow = false; // InitInstance returns FALSE once the window exists
    int m_exitInstanceCalls = 0;
    BOOL m_registered = FALSE;
    BOOL m_created = FALSE;
    BOOL m_posted = FALSE;
};

LRESULT CTestFrame::OnVerb(WPARAM wParam, LPARAM lParam)
{
    g_seen.messages.push_back(WM_USER + 1);
    g_seen.wParam = wParam;
    g_seen.lParam = lParam;
    static_cast<CTestApp*>(AfxGetApp())->m_exitCode = 0x8004021C;
    PostMessage(WM_CLOSE);
    return 0;
}

BOOL CTestApp::InitInstance()
{
    CTestFrame* pFrame = new CTestFrame;
    if (!pFrame)
        return FALSE;
    m_pMainWnd = pFrame;
    WNDCLASS wc{};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = kClassName;
    m_registered = AfxRegisterClass(&wc);
    if (!m_registered)
        return FALSE;
    m_created = pFrame->CreateEx(0, kClassName, u"", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, 0);
    if (!m_created)
        return FALSE;
    pFrame->ShowWindow(SW_HIDE);
    pFrame->UpdateWindow();
    if (m_failAfterWindow)
        return FALSE;
    m_posted =
        pFrame->PostMessage(WM_USER + 1, 0xFEDCBA9876543210ull, static_cast<LPARAM>(0x8000000000000001ull));
    return m_posted;
}

class AfxApp : public ::testing::Test
{
protected:
    void SetUp() override { g_seen = Seen{}; }
};
} // namespace

TEST_F(AfxApp, RunsThePostedMessageAndEndsWithTheExitInstanceCode)
{
    CTestApp app;
    ASSERT_EQ(AfxGetApp(), &app);
    int code = AfxWinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOWDEFAULT);
    EXPECT_EQ(static_cast<DWORD>(code), 0x8004021Cu);
    EXPECT_EQ(app.m_exitInstanceCalls, 1);
    EXPECT_EQ(g_seen.messages, (std::vector<UINT>{WM_CREATE, WM_USER + 1}));
    EXPECT_EQ(g_seen.wParam, 0xFEDCBA9876543210ull) << "64-bit parameters arrive exactly";
    EXPECT_EQ(static_cast<uint64_t>(g_seen.lParam), 0x8000000000000001ull);
    EXPECT_TRUE(g_seen.frameDeleted) << "the frame deletes itself with its window";
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_FALSE(IsWindow(g_seen.window));
}

TEST_F(AfxApp, TakesTheApplicationNameFromTheProgramFile)
{
    CTestApp app;
    app.m_failAfterWindow = true;
    AfxWinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOWDEFAULT);
    ASSERT_NE(app.m_pszAppName, nullptr);
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"winsim_afx_tests");

    CWinApp named(u"Named");
    EXPECT_EQ(std::u16string(named.m_pszAppName), u"Named");
}

// Each start-up step that the machine can make fail, and what the run then does: InitInstance
// gives up, the window (if any) is destroyed and the frame object goes with it.
TEST_F(AfxApp, StartUpStepsFailByMachineFault)
{
    struct Case
    {
        const char16_t* fault;
        bool registered, created, posted;
    } cases[] = {
        {u"AfxRegisterClass", false, false, false},
        {u"CWnd::CreateEx", true, false, false},
        {u"CWnd::PostMessage", true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.fault, c.fault + std::char_traits<char16_t>::length(c.fault)));
        g_seen = Seen{};
        ScopedFault fault(c.fault);
        CTestApp app;
        int code = AfxWinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOWDEFAULT);
        EXPECT_EQ(static_cast<DWORD>(code), 0x80040201u) << "InitInstance's failure ends the run";
        EXPECT_EQ(app.m_exitInstanceCalls, 1);
        EXPECT_EQ(app.m_registered != FALSE, c.registered);
        EXPECT_EQ(app.m_created != FALSE, c.created);
        EXPECT_EQ(app.m_posted != FALSE, c.posted);
        EXPECT_TRUE(g_seen.frameDeleted);
        EXPECT_FALSE(IsWindow(g_seen.window));
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
}

TEST_F(AfxApp, OtherFaultsOfStartUp)
{
    {
        ScopedFault fault(u"CObject::operator new");
        CTestFrame* frame = new CTestFrame;
        EXPECT_EQ(frame, nullptr) << "allocation fails without an exception";
    }
    {
        ScopedFault fault(u"AfxOleInit");
        EXPECT_FALSE(AfxOleInit());
    }
    ASSERT_TRUE(AfxOleInit());
    COleMessageFilter* filter = AfxOleGetMessageFilter();
    ASSERT_NE(filter, nullptr);
    filter->EnableBusyDialog(FALSE);
    filter->EnableNotRespondingDialog(FALSE);
    filter->SetRetryReply(0xFFFFFFFF);
    EXPECT_EQ(AfxOleGetMessageFilter()->m_nRetryReply, 0xFFFFFFFFu);

    BOOL inMultiThreaded = TRUE;
    std::thread other(
        [&]
        {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            inMultiThreaded = AfxOleInit();
            CoUninitialize();
        });
    other.join();
    EXPECT_FALSE(inMultiThreaded) << "OLE wants a single-threaded apartment";
}
