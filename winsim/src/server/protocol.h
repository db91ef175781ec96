// The machine server's wire format. Every message is one datagram of a SOCK_SEQPACKET Unix
// socket: a u32 code, then fields in order (u32, u64, UTF-16 strings and byte strings with a
// u32 length in front, lists with a u32 count in front, all little-endian as the host). A
// reply starts with a u32 Windows error code (ERROR_SUCCESS or the error of the call), then
// the call's results. The requests themselves are defined in server/requests.h.
//
// Nothing read is trusted: every length and count is checked against the bytes left in the
// message before anything is allocated for it, and a message that does not fit its layout
// exactly is refused.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/internal_export.h"

namespace winsim::server
{
// The largest message either side sends (an environment block travels with CreateProcess).
constexpr size_t kMaxMessage = 256 * 1024;

// Builds one message.
class Writer
{
public:
    Writer() = default;
    Writer& U32(uint32_t v) { return Raw(&v, sizeof v); }
    Writer& U64(uint64_t v) { return Raw(&v, sizeof v); }
    Writer& Str(std::u16string_view s)
    {
        U32(static_cast<uint32_t>(s.size()));
        return Raw(s.data(), s.size() * sizeof(char16_t));
    }
    Writer& Bytes(std::string_view s)
    {
        U32(static_cast<uint32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    const std::string& Data() const { return m_data; }

private:
    Writer& Raw(const void* p, size_t n)
    {
        m_data.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string m_data;
};

// Reads one message it does not own. A read past the end, or a length or count larger than
// what is left, fails it: every later read fails too (Ok() false) and gives zero or empty.
class Reader
{
public:
    Reader() = default;
    explicit Reader(std::string_view data) : m_data(data) {}
    uint32_t U32() { return Fixed<uint32_t>(); }
    uint64_t U64() { return Fixed<uint64_t>(); }
    std::u16string Str()
    {
        uint32_t n = Count(sizeof(char16_t));
        std::u16string s(n, u'\0');
        Take(s.data(), n * sizeof(char16_t));
        return s;
    }
    std::string Bytes()
    {
        uint32_t n = Count(1);
        std::string s(n, '\0');
        Take(s.data(), n);
        return s;
    }
    // A count of items that take at least `itemSize` bytes each; 0 and failed when that many
    // cannot be in what is left.
    uint32_t Count(size_t itemSize)
    {
        uint32_t n = U32();
        if (m_ok && n > Left() / (itemSize ? itemSize : 1))
            m_ok = false;
        return m_ok ? n : 0;
    }
    size_t Left() const { return m_data.size() - m_pos; }
    bool Ok() const { return m_ok; }
    // True when the message was read whole and exactly.
    bool Done() const { return m_ok && Left() == 0; }

private:
    template <class T> T Fixed()
    {
        T v{};
        Take(&v, sizeof v);
        return v;
    }
    void Take(void* p, size_t n)
    {
        if (!m_ok || Left() < n)
        {
            m_ok = false;
            return;
        }
        if (n)
            std::memcpy(p, m_data.data() + m_pos, n);
        m_pos += n;
    }
    std::string_view m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

// The fields of a message struct, in wire order: WINSIM_FIELDS(a, b, c) inside the struct
// lets Put and Get below write and read it.
#define WINSIM_FIELDS(...)                                                                                            \
    template <class F> void Fields(F&& f) { f(__VA_ARGS__); }                                                          \
    template <class F> void Fields(F&& f) const { f(__VA_ARGS__); }

template <class T>
concept HasFields = requires(T& t) { t.Fields([](auto&...) {}); };

// The fewest bytes one item of the type takes on the wire, to bound a list's count.
template <class T> constexpr size_t WireSize()
{
    if constexpr (std::is_enum_v<T>)
        return sizeof(T);
    else if constexpr (std::is_same_v<T, uint64_t>)
        return 8;
    else if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, bool>)
        return 4;
    else if constexpr (std::is_same_v<T, std::u16string> || std::is_same_v<T, std::string>)
        return 4; // the length
    else
        return 1;
}

inline void Put(Writer& out, uint32_t v) { out.U32(v); }
inline void Put(Writer& out, uint64_t v) { out.U64(v); }
inline void Put(Writer& out, bool v) { out.U32(v ? 1 : 0); }
inline void Put(Writer& out, const std::u16string& v) { out.Str(v); }
inline void Put(Writer& out, const std::string& v) { out.Bytes(v); }
template <class T>
    requires std::is_enum_v<T>
void Put(Writer& out, T v)
{
    out.U32(static_cast<uint32_t>(v));
}
template <HasFields T> void Put(Writer& out, const T& v);
template <class T> void Put(Writer& out, const std::vector<T>& v)
{
    out.U32(static_cast<uint32_t>(v.size()));
    for (const auto& item : v)
        Put(out, item);
}
template <HasFields T> void Put(Writer& out, const T& v)
{
    v.Fields([&](const auto&... field) { (Put(out, field), ...); });
}

inline void Get(Reader& in, uint32_t& v) { v = in.U32(); }
inline void Get(Reader& in, uint64_t& v) { v = in.U64(); }
inline void Get(Reader& in, bool& v) { v = in.U32() != 0; }
inline void Get(Reader& in, std::u16string& v) { v = in.Str(); }
inline void Get(Reader& in, std::string& v) { v = in.Bytes(); }
template <class T>
    requires std::is_enum_v<T>
void Get(Reader& in, T& v)
{
    v = static_cast<T>(in.U32());
}
template <HasFields T> void Get(Reader& in, T& v);
template <class T> void Get(Reader& in, std::vector<T>& v)
{
    uint32_t n = in.Count(WireSize<T>());
    v.clear();
    for (uint32_t i = 0; i < n && in.Ok(); ++i)
        Get(in, v.emplace_back());
}
template <HasFields T> void Get(Reader& in, T& v)
{
    v.Fields([&](auto&... field) { (Get(in, field), ...); });
}

// Lets the socket send messages up to kMaxMessage (the host's default send buffer takes
// less than that in one datagram).
WINSIM_INTERNAL void FitLargestMessage(int fd);

// One message over the socket, with file descriptors attached (SCM_RIGHTS). False when the
// peer is gone or the message does not fit.
WINSIM_INTERNAL bool SendMessage(int fd, std::string_view data, std::span<const int> fds = {});

// How a send on a socket that does not block went.
enum class Sent
{
    Whole, // the message is on its way
    Later, // the socket's buffer is full: nothing was sent
    Failed, // the peer is gone, or the message does not fit
};
// One message over a socket that does not block, without descriptors.
WINSIM_INTERNAL Sent SendNow(int fd, std::string_view data);

// The receiving end of a connection: one buffer of the largest message, filled by one
// recvmsg per message.
class Inbox
{
public:
    Inbox() : m_buffer(new char[kMaxMessage]) {}
    enum class Got
    {
        Message, // Message() holds it
        Nothing, // a non-blocking receive found none
        Gone,    // the peer closed the connection, or it broke
        Refused, // a message larger than kMaxMessage, or with too many descriptors
    };
    // Receives one message; descriptors that came with it are appended to `fds` (owned by
    // the caller; closed when null). `block` false: Nothing when no message waits.
    WINSIM_INTERNAL Got Receive(int fd, std::vector<int>* fds = nullptr, bool block = true);
    std::string_view Message() const { return {m_buffer.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_buffer;
    size_t m_size = 0;
};
} // namespace winsim::server
