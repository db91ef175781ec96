// The process's debug log at every level, handed to the recording trace library while the
// object lives, and the lines it recorded.
#pragma once

#include "KvComn_DebugLog.h"
#include "recorder_install.h"

#include <winsim/unique_handle.h>

#include <string>
#include <utility>
#include <vector>

namespace rxtest
{
class RecordedDebugLog
{
public:
    // The recorder installed as C:\<folder>\KvDbg64.dll, configured under
    // HKLM\Software\RecordedDebugLog\<folder> for both kinds of session.
    explicit RecordedDebugLog(const std::string& folder) : m_recorder(folder)
    {
        const std::u16string location = u"Software\\RecordedDebugLog\\" + std::u16string(folder.begin(), folder.end());
        for (const char16_t* session : {u"\\InteractiveSession", u"\\ServiceSession"})
        {
            winsim::UniqueKey key;
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, (location + session).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.Out(), nullptr);
            for (const auto& [name, value] : {std::pair{u"Enable", 1u}, std::pair{u"Level", 0xFFFFFFFFu}})
                RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        }
        m_initialized = KvCommon::DebugLog::Global().Initialize(
            u"RXMdCt", KvCommon::Storage::Key(HKEY_LOCAL_MACHINE, location.c_str()), m_recorder.Folder());
    }
    ~RecordedDebugLog() { KvCommon::DebugLog::Global().Uninitialize(); }
    RecordedDebugLog(const RecordedDebugLog&) = delete;
    RecordedDebugLog& operator=(const RecordedDebugLog&) = delete;

    bool Recording() const { return m_initialized && m_recorder.Loaded(); }
    // The recorded lines that contain `text`, in their order.
    std::vector<std::u16string> Lines(const std::u16string& text) const
    {
        std::vector<std::u16string> found;
        for (const auto& line : m_recorder.State().lines)
            if (line.text.find(text) != std::u16string::npos)
                found.push_back(line.text);
        return found;
    }

private:
    Recorder m_recorder;
    bool m_initialized = false;
};
} // namespace rxtest
