// Window classes and windows: registration, creation and destruction with their messages,
// visibility, posting (64-bit parameters kept), sending and the default procedure.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <winuser.h>

#include <thread>
#include <vector>

namespace
{
struct Call
{
    HWND hwnd;
    UINT message;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;
LRESULT g_createResult = 0;
LRESULT g_ncCreateResult = TRUE;

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_calls.push_back({hWnd, message});
    if (message == WM_NCCREATE)
        return g_ncCreateResult;
    if (message == WM_CREATE)
        return g_createResult;
    if (message == WM_USER)
        return static_cast<LRESULT>(wParam) + lParam;
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

class Windows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"WindowsTestClass";
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void SetUp() override
    {
        g_calls.clear();
        g_createResult = 0;
        g_ncCreateResult = TRUE;
    }
    static HWND Create(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr)
    {
        return CreateWindowExW(0, u"windowstestclass", u"", style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, parent,
                               nullptr, nullptr, nullptr);
    }
    static std::vector<UINT> Messages()
    {
        std::vector<UINT> m;
        for (const auto& c : g_calls)
            m.push_back(c.message);
        return m;
    }
};
} // namespace

TEST_F(Windows, ClassRegistration)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"WINDOWSTESTCLASS";
    SetLastError(0);
    EXPECT_EQ(RegisterClassW(&wc), 0) << "names compare without case";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    wc.lpfnWndProc = nullptr;
    wc.lpszClassName = u"NoProcedure";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(nullptr, u"WindowsTestClass", &info));
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
    EXPECT_FALSE(GetClassInfoW(nullptr, u"Unknown", &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"Passing";
    ATOM atom = RegisterClassW(&wc);
    ASSERT_GE(atom, 0xC000);
    HWND byAtom =
        CreateWindowExW(0, MAKEINTATOM(atom), u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(byAtom, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"Passing", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(byAtom);
    EXPECT_TRUE(UnregisterClassW(u"Passing", nullptr));
    EXPECT_FALSE(UnregisterClassW(u"Passing", nullptr));
}

TEST_F(Windows, CreationAndDestructionSendTheirMessages)
{
    HWND parent = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW}));
    EXPECT_TRUE(IsWindowVisible(parent));
    HWND child = Create(WS_CHILD, parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(parent, nullptr), GetCurrentThreadId());

    g_calls.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(g_calls,
              (std::vector<Call>{
                  {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, CreationRefusedByTheProcedure)
{
    struct Case
    {
        const char* name;
        LRESULT ncCreate, create;
        std::vector<UINT> messages;
    } cases[] = {
        {"WM_NCCREATE FALSE", FALSE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {"WM_CREATE -1", TRUE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const auto& c : cases)
    {
        g_calls.clear();
        g_ncCreateResult = c.ncCreate;
        g_createResult = c.create;
        EXPECT_EQ(Create(), nullptr) << c.name;
        EXPECT_EQ(Messages(), c.messages) << c.name;
        EXPECT_FALSE(IsWindow(g_calls.front().hwnd)) << c.name;
    }
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(Windows, ShowAndUpdate)
{
    HWND w = Create();
    EXPECT_FALSE(ShowWindow(w, SW_HIDE)) << "was hidden";
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(ShowWindow(w, SW_SHOW)) << "was visible";
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(UpdateWindow(w));
    DestroyWindow(w);
    EXPECT_FALSE(UpdateWindow(w));
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, PostedMessagesReachTheProcedureThroughTheQueue)
{
    HWND w = Create();
    const WPARAM wParam = 0xFFFFFFFF00000001ull;
    const LPARAM lParam = static_cast<LPARAM>(0x8000000000000000ull);
    ASSERT_TRUE(PostMessageW(w, WM_USER + 5, wParam, lParam));
    ASSERT_TRUE(PostMessageW(w, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 6, 1, 2)) << "a thread message";
    g_calls.clear();
    MSG m{};
    std::vector<MSG> got;
    while (IsWindow(w) && GetMessageW(&m, nullptr, 0, 0) > 0)
    {
        got.push_back(m);
        DispatchMessageW(&m);
    }
    ASSERT_EQ(got.size(), 2u) << "the window is gone after WM_CLOSE";
    EXPECT_EQ(got[0].hwnd, w);
    EXPECT_EQ(got[0].wParam, wParam);
    EXPECT_EQ(got[0].lParam, lParam);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER + 5, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}))
        << "DefWindowProc destroys on WM_CLOSE";
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 6u);
    EXPECT_EQ(m.hwnd, nullptr);

    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, SendCallsTheProcedureOfOwnWindowsOnly)
{
    HWND w = Create();
    EXPECT_EQ(SendMessageW(w, WM_USER, 40, 2), 42);
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    LRESULT sent = -1;
    BOOL destroyed = TRUE;
    DWORD sendError = 0, destroyError = 0;
    std::thread other(
        [&]
        {
            sent = SendMessageW(w, WM_USER, 1, 1);
            sendError = GetLastError();
            destroyed = DestroyWindow(w);
            destroyError = GetLastError();
        });
    other.join();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(sendError, static_cast<DWORD>(ERROR_WINDOW_OF_OTHER_THREAD));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(destroyError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DestroyWindow(w));
}
