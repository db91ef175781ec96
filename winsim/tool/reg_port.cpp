// `winsim reg import FILE.reg` and `winsim reg export KEY FILE.reg [/y]`. A FILE in drive-letter
// form ("C:\backup.reg") is the machine's file, any other path the host's.
#include "reg_command.h"
#include "reg_file.h"
#include "system_message.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/text.h"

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

// The whole of a .reg file: a regular file of at most kMaxImportBytes.
bool ReadImportFile(const std::string& name, std::string& file, std::string& error)
{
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
    if (file.size() > static_cast<size_t>(kMaxImportBytes))
    {
        error = "ERROR: " + name + " is larger than " + std::to_string(kMaxImportBytes >> 20) +
                " MB; nothing was imported.";
        return false;
    }
    return true;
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

// A key's section and then each subkey's, depth first.
LSTATUS Write(HKEY top, const std::u16string& topName, std::u16string& out)
{
    return WalkTree(top, topName,
                    [&](HKEY key, const std::u16string& fullName)
                    {
                        std::vector<ValueData> values;
                        LSTATUS rc = ReadValues(key, values);
                        if (rc == ERROR_SUCCESS)
                            AppendKeySection(out, fullName, values);
                        return rc;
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
    if (!HostFile(args[1], false, file, error))
        return Error(error);
    if (std::filesystem::exists(file) && !sw.Has("Y") &&
        !Confirm("File " + args[1] + " already exists. Overwrite"))
        return Error("The operation was canceled.");

    OwnedKey key;
    LSTATUS rc = RegOpenKeyExW(path.root, path.subkey.c_str(), 0, KEY_READ, key.Out());
    if (rc != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    std::u16string out = RegFileHeader();
    if ((rc = Write(key.Get(), path.Full(), out)) != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    if (!WriteWhole(file, args[1], EncodeRegFile(out), error))
        return Error(error);
    return Done();
}
} // namespace winsim::tool::reg
