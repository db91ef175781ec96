// The recording trace library installed as C:\<folder>\KvDbg64.dll of the test's machine and
// held loaded by the test, so that what it recorded outlives the logger's unloading.
#pragma once

#include "kvdbg_recorder.h"

#include <windows.h>

#include <winsim/unique_handle.h>

#include "programs.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace rxtest
{
class Recorder
{
public:
    explicit Recorder(const std::string& folder) : m_folder(u"C:\\" + std::u16string(folder.begin(), folder.end()))
    {
        const auto host = MachineFolder() / "drive_c" / folder;
        std::filesystem::create_directories(host);
        std::filesystem::copy_file(BinDir() / "KvDbgRecorder.dll", host / "KvDbg64.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        m_module.Reset(LoadLibraryW((m_folder + u"\\KvDbg64.dll").c_str()));
        auto* state = reinterpret_cast<RecorderState* (*)()>(
            reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "Recorder_State")));
        m_state = state ? state() : nullptr;
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The folder of the installed library, in Windows form.
    const std::u16string& Folder() const { return m_folder; }
    // Whether the library was loaded; State is only valid then.
    bool Loaded() const { return m_state != nullptr; }
    // What the library recorded, and the answers it gives.
    RecorderState& State() const { return *m_state; }

private:
    std::u16string m_folder;
    winsim::UniqueModule m_module;
    RecorderState* m_state = nullptr;
};
} // namespace rxtest
