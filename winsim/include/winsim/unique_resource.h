// Owns one handle-like value (a HANDLE, an HKEY, a host file descriptor, ...) and closes it
// when it goes. `Traits` says what the value is and how it ends:
//   using Type = ...;                  the value
//   static Type Null();                what "nothing held" is
//   static bool Valid(Type);           whether a value is worth closing
//   static auto Close(Type);           closes it; Close() passes the result on
//   static constexpr auto kClosedOk;   what Close() answers when nothing was held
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
    ~UniqueResource() { Close(); }
    UniqueResource(UniqueResource&& other) noexcept : m_value(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueResource& operator=(Type value)
    {
        Reset(value);
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Type Get() const { return m_value; }
    bool Valid() const { return Traits::Valid(m_value); }
    explicit operator bool() const { return Valid(); }
    // Closes what is held and lends the slot to a call that writes a new value into it.
    Type* Out()
    {
        Close();
        return &m_value;
    }
    Type Release() { return std::exchange(m_value, Traits::Null()); }
    void Reset(Type value = Traits::Null())
    {
        Close();
        m_value = value;
    }
    auto Close()
    {
        const Type value = Release();
        return Traits::Valid(value) ? Traits::Close(value) : Traits::kClosedOk;
    }

private:
    Type m_value = Traits::Null();
};
} // namespace winsim
