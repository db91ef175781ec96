// Owns one handle-like value (a HANDLE, an HKEY, a host file descriptor, ...) and closes it
// when it goes. `Traits` says what the value is and how it ends:
//   using Type = ...;                  the value
//   static Type Null();                what "nothing held" is
//   static bool Valid(Type);           whether a value is worth closing
//   static auto Close(Type);           closes it; Close() passes the result on
//   static constexpr auto kClosedOk;   what Close() answers when nothing was held
//   static void Discard(Type);         optional: closes it where nobody reads the result (the
//                                      owner ends, is reset or assigned), without a trace the
//                                      caller could see (a Windows handle keeps the last error)
#pragma once

#include <utility>

namespace winsim
{
template <typename Traits>
class UniqueResource
{
public:
    using Type = typename Traits::Type;

    UniqueResource() = default;
    explicit UniqueResource(Type value) : m_value(value) {}
    ~UniqueResource() { Discard(); }
    UniqueResource(UniqueResource&& other) noexcept : m_value(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Type Get() const { return m_value; }
    bool Valid() const { return Traits::Valid(m_value); }
    explicit operator bool() const { return Valid(); }
    // Lets go of what is held and lends the slot to a call that writes a new value into it.
    Type* Out()
    {
        Discard();
        return &m_value;
    }
    Type Release() { return std::exchange(m_value, Traits::Null()); }
    // Closes what is held and takes `value` (a raw value is taken only this way, never by an
    // assignment). A reset to the value already held is refused and changes nothing: closing
    // it first would leave the owner holding what it has closed.
    void Reset(Type value = Traits::Null())
    {
        if (Traits::Valid(value) && value == m_value)
            return;
        Discard();
        m_value = value;
    }
    auto Close()
    {
        const Type value = Release();
        return Traits::Valid(value) ? Traits::Close(value) : Traits::kClosedOk;
    }

private:
    void Discard()
    {
        const Type value = Release();
        if (!Traits::Valid(value))
            return;
        if constexpr (requires { Traits::Discard(value); })
            Traits::Discard(value);
        else
            Traits::Close(value);
    }

    Type m_value = Traits::Null();
};
} // namespace winsim
