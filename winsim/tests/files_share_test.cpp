#include "files_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using files_test::FolderTest;
using files_test::Handle;
using files_test::Opened;

class FilesShare : public FolderTest
{
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        Put("f.txt", "data");
    }
};

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;

TEST_F(FilesShare, SecondOpenAgainstTheFirst)
{
    struct Case
    {
        const char* name;
        DWORD access1, share1, access2, share2;
        bool second;
    } cases[] = {
        {"readers sharing reads", R, SR, R, SR, true},
        {"reader refusing to share", R, 0, R, SR, false},
        {"writer after a reader that shares only reads", R, SR, W, SR | SW, false},
        {"writer after a reader that shares writes", R, SR | SW, W, SR, true},
        {"reader that refuses the running writer", W, SR | SW, R, SR, false},
        {"delete without share-delete", R, SR, D, SR, false},
        {"delete with share-delete", R, SR | SD, D, SR | SW | SD, true},
        {"attribute-only opens take no part", 0, 0, FILE_READ_ATTRIBUTES, 0, true},
        {"writer against attribute-only holder", FILE_READ_ATTRIBUTES, 0, W, 0, true},
    };
    for (const auto& c : cases)
    {
        Handle first(Open(u"F.txt", c.access1, c.share1, OPEN_EXISTING));
        ASSERT_TRUE(Opened(first)) << c.name;
        Handle second(Open(u"f.TXT", c.access2, c.share2, OPEN_EXISTING));
        EXPECT_EQ(Opened(second), c.second) << c.name;
        if (!c.second)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.name;
        }
    }
}

TEST_F(FilesShare, ClosingReleasesAndViolationsChangeNothing)
{
    Handle first(Open(u"f.txt", R, 0, OPEN_EXISTING));
    ASSERT_TRUE(Opened(first));
    EXPECT_FALSE(Opened(Handle(Open(u"f.txt", W, SR | SW, CREATE_ALWAYS))));
    EXPECT_EQ(Content("f.txt"), "data"); // the refused overwrite truncated nothing
    EXPECT_FALSE(DeleteFileW(Path(u"f.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    first.Reset();
    EXPECT_TRUE(Opened(Handle(Open(u"f.txt", W, 0, OPEN_EXISTING))));
    EXPECT_TRUE(DeleteFileW(Path(u"f.txt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Host("f.txt")));
}

TEST_F(FilesShare, HoldsAcrossProcessesOfTheMachine)
{
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        HANDLE h = Open(u"f.txt", R, 0, OPEN_EXISTING);
        char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_FALSE(Opened(Handle(Open(u"f.txt", R, SR | SW | SD, OPEN_EXISTING))));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // The child ends without closing its handle; its open goes with it.
    (void)!write(release[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(Opened(Handle(Open(u"f.txt", R, SR, OPEN_EXISTING))));
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}
} // namespace
