#include "files/file_object.h"

#include <errhandlingapi.h>
#include <winerror.h>

namespace winsim::files
{
FileObject::FileObject(UniqueFd fd, std::filesystem::path host, std::u16string windows, Options options)
    : m_fd(std::move(fd)), m_host(std::move(host)), m_windows(std::move(windows)), m_options(options)
{
}

FileObject::~FileObject()
{
    if (m_options.deleteOnClose)
    {
        std::error_code ec;
        std::filesystem::remove(m_host, ec);
    }
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle)
{
    auto file = handles::LookupAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}
} // namespace winsim::files
