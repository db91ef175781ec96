// Libraries loaded at run time. Base holds one library and resolves its exports by name:
// put one on the stack, load, resolve, call, and let the destructor free it. Wrapper is a
// library bound as a whole: a subclass declares one function pointer per entry point and
// overrides Bind, usually as one call of BindExports:
//
//     bool Bind(bool bind, DWORD* error) override
//     {
//         return BindExports(bind, {{"KvDbgInitialize", m_pfnInitialize}, {"KvDbgTrace", m_pfnTrace}}, error);
//     }
//
// Every operation returns bool and writes 0 or the Windows error to its last argument when
// that is not null: 160 for a null argument, 6 when nothing is loaded or not initialised,
// 5010 when already loaded or initialised, else the error of the Windows call. Nothing
// throws and nothing is logged here.
#pragma once

#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace KvCommon::Library
{
class Base
{
public:
    Base();
    virtual ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // LoadLibraryW; with the retry flag, a library whose initialisation failed (1114) is
    // tried up to ten more times, 10 ms apart.
    bool Load(LPCWSTR path, bool retryOnInitializationFailure, DWORD* error = nullptr);
    // FreeLibrary; the handle stays when it fails.
    bool Free(DWORD* error = nullptr);
    bool IsLoaded() const;

    // The address of an export into *out (null when it is missing: the error of
    // GetProcAddress, 127).
    bool GetProcAddress(FARPROC* out, LPCSTR name, DWORD* error = nullptr);
    // The same, the name converted to the thread's ANSI code page.
    bool GetProcAddress(FARPROC* out, LPCWSTR name, DWORD* error = nullptr);
    // The same, into a pointer of the export's own function type.
    template <typename Fn, typename Name>
        requires(std::is_function_v<Fn> && !std::is_same_v<Fn*, FARPROC>)
    bool GetProcAddress(Fn** out, Name name, DWORD* error = nullptr)
    {
        FARPROC address = nullptr;
        bool result = GetProcAddress(out ? &address : nullptr, name, error);
        if (out)
            *out = Cast<Fn>(address);
        return result;
    }

protected:
    template <typename Fn>
    static Fn* Cast(FARPROC address)
    {
        Fn* function = nullptr;
        static_assert(sizeof function == sizeof address);
        std::memcpy(&function, &address, sizeof function);
        return function;
    }

    HMODULE m_hModule;
};

class Wrapper : public Base
{
public:
    Wrapper();
    ~Wrapper() override;

    // Load, then Bind(true); 5010 when already initialised. When the library loads but does
    // not bind, it stays loaded and the wrapper uninitialised until it is destroyed.
    bool InitializeLibrary(LPCWSTR path, bool retryOnInitializationFailure, DWORD* error = nullptr);
    // Free, then Bind(false); 6 when not initialised.
    bool UnInitializeLibrary(DWORD* error = nullptr);
    bool IsInitialized() const;

    // Binds (true) or clears (false) the subclass's entry points and sets the initialised
    // flag; this default does nothing and returns true.
    virtual bool Bind(bool bind, DWORD* error);

protected:
    // One entry point of a subclass: its exported name and the member that holds it.
    class Export
    {
    public:
        template <typename Fn>
        Export(LPCSTR name, Fn*& slot) : m_name(name), m_slot(&slot), m_store(&Store<Fn>)
        {
            static_assert(std::is_function_v<Fn>);
        }
        LPCSTR Name() const { return m_name; }
        void Set(FARPROC address) const { m_store(m_slot, address); }

    private:
        template <typename Fn>
        static void Store(void* slot, FARPROC address)
        {
            *static_cast<Fn**>(slot) = Cast<Fn>(address);
        }

        LPCSTR m_name;
        void* m_slot;
        void (*m_store)(void*, FARPROC);
    };

    // The binding contract: with bind true, resolve every name in order (one that fails
    // leaves its member null and makes the result false; error keeps the error of the last
    // failing name); with bind false, null every member and succeed. The initialised flag
    // becomes the result when binding and false when clearing.
    bool BindExports(bool bind, std::initializer_list<Export> exports, DWORD* error);

    void SetInitialized(bool initialized);

private:
    bool m_bInitialized;
};
} // namespace KvCommon::Library
