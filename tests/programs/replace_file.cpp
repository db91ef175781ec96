// e2e_replace_file: a program of the machine that tries to put its own bytes in place of a
// file, the way a user who wants another program run in its stead would, for the tests of a
// file that only administrators may change.
//
//   e2e_replace_file HOW FILE   HOW is one road to the file's place:
//                                 write   open it for writing and write over it
//                                 create  open it anew (CREATE_ALWAYS), emptied, and write
//                                 delete  delete it, then create a file of that name
//                                 dacl    grant Everyone every right to it, then write over it
//                               0 when FILE then holds the program's bytes, else the
//                               Windows error of the step that was refused
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace
{
// Opens the file with `disposition` and writes the program's bytes over its start.
DWORD WriteOver(const WCHAR* path, DWORD disposition)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    static const char kBytes[] = "replaced";
    DWORD written = 0;
    const DWORD error = WriteFile(file, kBytes, sizeof kBytes - 1, &written, nullptr) ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return error;
}

DWORD GrantEveryone(WCHAR* path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
        return GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    DWORD error = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)
                      ? SetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                              nullptr)
                      : GetLastError();
    LocalFree(descriptor);
    return error;
}

bool Is(const WCHAR* text, const char* word)
{
    for (; *text && *word; ++text, ++word)
        if (*text != static_cast<WCHAR>(*word))
            return false;
    return !*text && !*word;
}
} // namespace

int wmain(int argc, WCHAR** argv)
{
    if (argc != 3)
        return ERROR_BAD_ARGUMENTS;
    WCHAR* path = argv[2];
    DWORD error = ERROR_BAD_ARGUMENTS;
    if (Is(argv[1], "write"))
        error = WriteOver(path, OPEN_EXISTING);
    else if (Is(argv[1], "create"))
        error = WriteOver(path, CREATE_ALWAYS);
    else if (Is(argv[1], "delete"))
        error = DeleteFileW(path) ? WriteOver(path, CREATE_NEW) : GetLastError();
    else if (Is(argv[1], "dacl") && (error = GrantEveryone(path)) == ERROR_SUCCESS)
        error = WriteOver(path, OPEN_EXISTING);
    return static_cast<int>(error);
}
