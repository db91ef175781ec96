// `winsim reg import FILE.reg` and `winsim reg export KEY FILE.reg [/y]`. From the host, a FILE
// in drive-letter form ("C:\backup.reg") is the machine's file, any other path the host's.
// Inside the machine every FILE is the machine's, read and written as reg.exe does: through
// CreateFileW, under the caller's token.
#include "caller.h"
#include "reg_command.h"
#include "reg_file.h"
#include "system_message.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/text.h"
#include "winsim/unique_handle.h"

#include <errhandlingapi.h>
#include <fileapi.h>
#include <handleapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace winsim::tool::reg
{
namespace
{
// Bounds what an import reads, so that a device or a file that keeps growing cannot make it
// read without end.
constexpr std::streamsize kMaxImportBytes = 256 << 20;

// False, with the message, for what an import read past kMaxImportBytes.
bool CheckImportSize(const std::string& name, const std::string& file, std::string& error)
{
    if (file.size() <= static_cast<size_t>(kMaxImportBytes))
        return true;
    error = "ERROR: " + name + " is larger than " + std::to_string(kMaxImportBytes >> 20) + " MB; nothing was imported.";
    return false;
}

// The host file a FILE argument names: the machine's file behind "C:\..." (which must exist
// for reading, or have its folder for writing), else the host path as given.
bool HostFile(const std::string& name, bool forReading, std::filesystem::path& host, std::string& error)
{
    const std::u16string windowsName = text::FromUtf8(name);
    if (!paths::HasDrive(windowsName))
    {
        host = name;
        return true;
    }
    paths::Mapped mapped;
    DWORD rc = ERROR_SUCCESS;
    if (!paths::Map(windowsName, mapped, rc))
        error = "ERROR: " + name + ": " + SystemMessage(rc);
    else if (forReading && mapped.missing > 0)
        error = "ERROR: Error opening the file " + name + ".";
    else if (!forReading && (mapped.missing > 1 || !mapped.parentIsDirectory))
        error = "ERROR: " + name + ": " + SystemMessage(ERROR_PATH_NOT_FOUND);
    host = mapped.host;
    return error.empty();
}

// The message of a failed open of a FILE through the layer.
std::string OpenError(const std::string& name, DWORD rc)
{
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND)
        return "ERROR: Error opening the file " + name + ".";
    return "ERROR: " + name + ": " + SystemMessage(rc);
}

// What `in` holds, read until its end or past `most` bytes.
bool ReadAll(HANDLE in, std::streamsize most, std::string& file)
{
    char chunk[1 << 16];
    DWORD got = 0;
    while (static_cast<std::streamsize>(file.size()) <= most)
    {
        if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr))
            return false;
        if (got == 0)
            break;
        file.append(chunk, got);
    }
    return true;
}

// The whole of a .reg file, at most kMaxImportBytes, opened through the layer.
bool ReadThroughLayer(const std::string& name, std::string& file, std::string& error)
{
    UniqueHandle in(CreateFileW(text::FromUtf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in)
    {
        error = OpenError(name, GetLastError());
        return false;
    }
    if (!ReadAll(in.Get(), kMaxImportBytes, file))
    {
        error = "ERROR: Error reading the file " + name + "; nothing was imported.";
        return false;
    }
    return true;
}

// The whole of a .reg file: a regular file of at most kMaxImportBytes.
bool ReadImportFile(const std::string& name, std::string& file, std::string& error)
{
    if (InMachine())
        return ReadThroughLayer(name, file, error) && CheckImportSize(name, file, error);
    std::filesystem::path host;
    if (!HostFile(name, true, host, error))
        return false;
    std::error_code ec;
    auto status = std::filesystem::status(host, ec);
    if (ec || !std::filesystem::exists(status))
    {
        error = "ERROR: Error opening the file " + name + ".";
        return false;
    }
    if (!std::filesystem::is_regular_file(status))
    {
        error = "ERROR: " + name + " is not a file; nothing was imported.";
        return false;
    }
    std::ifstream in(host, std::ios::binary);
    if (!in)
    {
        error = "ERROR: Error opening the file " + name + ".";
        return false;
    }
    char chunk[1 << 16];
    while (in && static_cast<std::streamsize>(file.size()) <= kMaxImportBytes)
    {
        in.read(chunk, sizeof chunk);
        file.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad())
    {
        error = "ERROR: Error reading the file " + name + "; nothing was imported.";
        return false;
    }
    return CheckImportSize(name, file, error);
}

// Applies one change; `open` caches the key the last value went to.
LSTATUS Apply(const RegChange& change, OwnedKey& open, std::u16string& openName)
{
    switch (change.kind)
    {
    case RegChange::DeleteKey:
    {
        if (change.key.subkey.empty())
            return ERROR_ACCESS_DENIED;
        LSTATUS rc = DeleteTree(change.key.root, change.key.subkey);
        openName.clear();
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    case RegChange::CreateKey:
    case RegChange::SetValue:
    case RegChange::DeleteValue:
        break;
    }
    std::u16string full = change.key.Full();
    if (!open.Get() || !text::EqualNoCase(openName, full))
    {
        LSTATUS rc = RegCreateKeyExW(change.key.root, change.key.subkey.c_str(), 0, nullptr, 0,
                                     KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, open.Out(), nullptr);
        if (rc != ERROR_SUCCESS)
            return rc;
        openName = full;
    }
    if (change.kind == RegChange::SetValue)
        return RegSetValueExW(open.Get(), change.name.c_str(), 0, change.type,
                              reinterpret_cast<const BYTE*>(change.bytes.data()),
                              static_cast<DWORD>(change.bytes.size()));
    if (change.kind == RegChange::DeleteValue)
    {
        LSTATUS rc = RegDeleteValueW(open.Get(), change.name.c_str());
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    return ERROR_SUCCESS;
}

// A key's section and then each subkey's, depth first. A subkey the caller may not read (or
// that cannot be opened) is left out, with what is below it, and said on stderr; the export
// goes on with the rest.
LSTATUS Write(HKEY top, const std::u16string& topName, std::u16string& out)
{
    return WalkTree(
        top, topName,
        [&](HKEY key, const std::u16string& fullName)
        {
            std::vector<ValueData> values;
            LSTATUS rc = ReadValues(key, values);
            if (rc == ERROR_SUCCESS)
                AppendKeySection(out, fullName, values);
            return rc;
        },
        [](const std::u16string& fullName, LSTATUS rc)
        {
            std::fprintf(stderr, "WARNING: %s was left out of the export, with its subkeys: %s\n",
                         text::ToUtf8(fullName).c_str(), SystemMessage(static_cast<DWORD>(rc)).c_str());
        });
}

// Writes the bytes to a temporary file beside `file` and renames it into place; `name` is the
// file as the user gave it.
bool WriteWhole(const std::filesystem::path& file, const std::string& name, const std::string& bytes,
                std::string& error)
{
    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            error = "ERROR: Cannot write the file " + name + ".";
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec)
    {
        error = "ERROR: Cannot write the file " + name + ": " + ec.message() + ".";
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Writes the bytes over `name` through the layer, as reg.exe writes its file; a file this call
// made and could not fill is taken away again.
bool WriteThroughLayer(const std::string& name, const std::string& bytes, std::string& error)
{
    const std::u16string file = text::FromUtf8(name);
    UniqueHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
    {
        error = OpenError(name, GetLastError());
        return false;
    }
    const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    DWORD written = 0;
    if (WriteFile(out.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size())
        return true;
    error = "ERROR: Cannot write the file " + name + ".";
    out.Reset();
    if (made)
        DeleteFileW(file.c_str());
    return false;
}
} // namespace

int Import(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Syntax("IMPORT");
    std::string file, error;
    if (!ReadImportFile(args[0], file, error))
        return Error(error);
    std::vector<RegChange> changes;
    if (!ParseRegFile(file, changes, error))
        return Error("ERROR: " + args[0] + ": " + error + "; nothing was imported.");

    machine::Transaction transaction;
    OwnedKey open;
    std::u16string openName;
    for (const auto& change : changes)
    {
        LSTATUS rc = Apply(change, open, openName);
        if (rc != ERROR_SUCCESS)
            return Error(ErrorText(rc) + " (" + text::ToUtf8(change.key.Full()) + "); nothing was imported.");
    }
    transaction.Commit();
    return Done();
}

int Export(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Syntax("EXPORT");
    KeyPath path;
    if (!ParseKeyPath(text::FromUtf8(args[0]), path))
        return Error("ERROR: Invalid key name.");
    Switches sw;
    std::string error;
    if (!sw.Parse(args, 2, {}, {"y"}, error))
        return Syntax("EXPORT", error);
    std::filesystem::path file;
    if (!InMachine() && !HostFile(args[1], false, file, error))
        return Error(error);
    const bool exists = InMachine() ? GetFileAttributesW(text::FromUtf8(args[1]).c_str()) != INVALID_FILE_ATTRIBUTES
                                    : std::filesystem::exists(file);
    if (exists && !sw.Has("Y") && !Confirm("File " + args[1] + " already exists. Overwrite"))
        return Error("The operation was canceled.");

    OwnedKey key;
    LSTATUS rc = RegOpenKeyExW(path.root, path.subkey.c_str(), 0, KEY_READ, key.Out());
    if (rc != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    std::u16string out = RegFileHeader();
    if ((rc = Write(key.Get(), path.Full(), out)) != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    const std::string bytes = EncodeRegFile(out);
    if (!(InMachine() ? WriteThroughLayer(args[1], bytes, error) : WriteWhole(file, args[1], bytes, error)))
        return Error(error);
    return Done();
}
} // namespace winsim::tool::reg
