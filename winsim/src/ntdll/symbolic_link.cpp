// NtOpenSymbolicLinkObject and NtQuerySymbolicLinkObject over the drive letters.
#include <winternl.h>

#include "core/builtin_modules.h"
#include "core/handles.h"
#include "core/machine.h"
#include "core/text.h"

#include <cstring>
#include <filesystem>

namespace
{
class SymbolicLink : public winsim::KernelObject
{
public:
    explicit SymbolicLink(std::u16string target) : m_target(std::move(target)) {}
    const char* TypeName() const override { return "SymbolicLink"; }
    const std::u16string& Target() const { return m_target; }

private:
    std::u16string m_target;
};

// The drive letter a link name names ("\??\C:"), or 0.
char DriveOf(std::u16string_view name)
{
    for (std::u16string_view prefix : {u"\\??\\", u"\\GLOBAL??\\", u"\\DosDevices\\"})
    {
        if (name.size() == prefix.size() + 2 &&
            winsim::text::EqualNoCase(name.substr(0, prefix.size()), prefix) && name.back() == u':')
        {
            char16_t letter = winsim::text::UpperChar(name[prefix.size()]);
            if (letter >= u'A' && letter <= u'Z')
                return static_cast<char>(letter);
        }
    }
    return 0;
}
} // namespace

NTSTATUS NTAPI NtOpenSymbolicLinkObject(PHANDLE LinkHandle, ACCESS_MASK DesiredAccess,
                                        POBJECT_ATTRIBUTES ObjectAttributes)
{
    if (!LinkHandle || !ObjectAttributes || !ObjectAttributes->ObjectName ||
        !ObjectAttributes->ObjectName->Buffer)
        return STATUS_INVALID_PARAMETER;
    const UNICODE_STRING& name = *ObjectAttributes->ObjectName;
    char drive = DriveOf(std::u16string_view(name.Buffer, name.Length / sizeof(WCHAR)));
    std::error_code ec;
    if (!drive || !std::filesystem::is_directory(winsim::machine::DriveRoot(drive), ec))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    std::u16string target =
        u"\\Device\\HarddiskVolume" + winsim::text::FromUtf8(std::to_string(drive - 'C' + 1));
    *LinkHandle = winsim::handles::Insert(std::make_shared<SymbolicLink>(std::move(target)), DesiredAccess);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtQuerySymbolicLinkObject(HANDLE LinkHandle, PUNICODE_STRING LinkTarget, PULONG ReturnedLength)
{
    auto link = winsim::handles::LookupAs<SymbolicLink>(LinkHandle);
    if (!link)
        return winsim::handles::Lookup(LinkHandle) ? STATUS_OBJECT_TYPE_MISMATCH : STATUS_INVALID_HANDLE;
    if (!LinkTarget)
        return STATUS_ACCESS_VIOLATION;
    ULONG bytes = static_cast<ULONG>(link->Target().size() * sizeof(WCHAR));
    if (ReturnedLength)
        *ReturnedLength = bytes;
    if (LinkTarget->MaximumLength < bytes || !LinkTarget->Buffer)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(LinkTarget->Buffer, link->Target().data(), bytes);
    LinkTarget->Length = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

WINSIM_EXPORT("ntdll.dll", NtOpenSymbolicLinkObject);
WINSIM_EXPORT("ntdll.dll", NtQuerySymbolicLinkObject);
