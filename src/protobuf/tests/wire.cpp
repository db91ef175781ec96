#include "wire.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace rxprotobuf_test {
namespace {

std::string Tag(int number, int wire_type)
{
    return Varint(static_cast<uint64_t>(number) << 3 | static_cast<uint64_t>(wire_type));
}

// Reads the record notation of Wire, one nesting level per call of Records.
class NotationReader
{
public:
    explicit NotationReader(std::string_view text) : text_(text) {}

    // The records up to `end` (or the end of the text when end is 0), which is consumed.
    std::string Records(char end)
    {
        std::string out;
        for (;;)
        {
            while (pos_ < text_.size() && text_[pos_] == ' ')
                ++pos_;
            if (pos_ == text_.size() || text_[pos_] == end)
            {
                if (end != 0 && pos_ == text_.size())
                    Fail("unclosed nested message");
                ++pos_;
                return out;
            }
            out += Record();
        }
    }

private:
    std::string Record()
    {
        const int number = static_cast<int>(Number());
        Expect(':');
        if (Take('"'))
        {
            const size_t close = text_.find('"', pos_);
            if (close == std::string_view::npos)
                return Fail("unclosed text");
            const std::string_view body = text_.substr(pos_, close - pos_);
            pos_ = close + 1;
            return LengthDelimited(number, body);
        }
        if (Take('{'))
            return LengthDelimited(number, Records('}'));
        if (Take('#'))
        {
            const auto value = static_cast<uint32_t>(Number());
            std::string out = Tag(number, 5);
            for (int shift = 0; shift < 32; shift += 8)
                out += static_cast<char>(value >> shift & 0xFF);
            return out;
        }
        return Tag(number, 0) + Varint(static_cast<uint64_t>(Number()));
    }

    long long Number()
    {
        const std::string rest(text_.substr(pos_));
        char* stop = nullptr;
        const long long value = std::strtoll(rest.c_str(), &stop, 10);
        if (stop == rest.c_str())
            Fail("number expected");
        pos_ += static_cast<size_t>(stop - rest.c_str());
        return value;
    }

    bool Take(char c)
    {
        if (pos_ < text_.size() && text_[pos_] == c)
        {
            ++pos_;
            return true;
        }
        return false;
    }

    void Expect(char c)
    {
        if (!Take(c))
            Fail(std::string("'") + c + "' expected");
    }

    std::string Fail(const std::string& what)
    {
        ADD_FAILURE() << "record notation \"" << text_ << "\" at " << pos_ << ": " << what;
        pos_ = text_.size();
        return {};
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Reads one varint at pos; false when the bytes end first.
bool ReadVarint(std::string_view bytes, size_t& pos, uint64_t& value)
{
    value = 0;
    for (int shift = 0; pos < bytes.size() && shift < 64; shift += 7)
    {
        const auto byte = static_cast<unsigned char>(bytes[pos++]);
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

RuntimeLog* current_log = nullptr;

void CollectLine(google::protobuf::LogLevel, const char*, int, const std::string& message)
{
    if (current_log)
        current_log->lines.push_back(message);
}

} // namespace

RuntimeLog::RuntimeLog() : previous_(google::protobuf::SetLogHandler(CollectLine))
{
    current_log = this;
}

RuntimeLog::~RuntimeLog()
{
    google::protobuf::SetLogHandler(previous_);
    current_log = nullptr;
}

std::string LengthDelimited(int number, std::string_view body)
{
    return Tag(number, 2) + Varint(body.size()) + std::string(body);
}

std::string Hex(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == ' ')
            continue;
        if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
        {
            ADD_FAILURE() << "not hexadecimal: " << text;
            return out;
        }
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
        ++i;
    }
    return out;
}

std::string ToHex(std::string_view bytes)
{
    std::string out;
    char byte[4];
    for (const char c : bytes)
    {
        std::snprintf(byte, sizeof byte, out.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
        out += byte;
    }
    return out;
}

std::string Varint(uint64_t value)
{
    std::string out;
    do
    {
        const auto low = static_cast<char>(value & 0x7F);
        value >>= 7;
        out += value ? static_cast<char>(low | 0x80) : low;
    } while (value);
    return out;
}

std::string Wire(std::string_view notation)
{
    return NotationReader(notation).Records(0);
}

std::vector<std::string> Records(std::string_view bytes)
{
    std::vector<std::string> records;
    size_t pos = 0;
    while (pos < bytes.size())
    {
        const size_t start = pos;
        uint64_t tag = 0;
        uint64_t value = 0;
        bool ok = ReadVarint(bytes, pos, tag);
        switch (tag & 7)
        {
        case 0: ok = ok && ReadVarint(bytes, pos, value); break;
        case 1: pos += 8; break;
        case 2: ok = ok && ReadVarint(bytes, pos, value) && value <= bytes.size() - pos; pos += value; break;
        case 5: pos += 4; break;
        default: ok = false;
        }
        if (!ok || pos > bytes.size())
        {
            ADD_FAILURE() << "not well formed: " << ToHex(bytes);
            break;
        }
        records.emplace_back(bytes.substr(start, pos - start));
    }
    return records;
}

int FieldNumber(std::string_view record)
{
    size_t pos = 0;
    uint64_t tag = 0;
    ReadVarint(record, pos, tag);
    return static_cast<int>(tag >> 3);
}

std::string HexOf(const MessageLite& message)
{
    return ToHex(message.SerializePartialAsString());
}

std::unique_ptr<MessageLite> Parsed(const MessageLite& prototype, std::string_view bytes)
{
    std::unique_ptr<MessageLite> message(prototype.New());
    EXPECT_TRUE(message->ParsePartialFromString(std::string(bytes)))
        << prototype.GetTypeName() << " from " << ToHex(bytes);
    return message;
}

} // namespace rxprotobuf_test
