// The text of an ini (private-profile) file as lines, read and edited by the Windows rules:
// "[section]" headers and "key=value" entries, names compared without case, names and values
// trimmed of blanks, one pair of quotes around a value removed when read, lines beginning
// with ';' kept as comments; edits replace an entry where it stands or append it to its
// section, and leave every other line as it was, down to its bytes and its line end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::files
{
class ProfileDocument
{
public:
    // A line as the file holds it: its text, and its bytes with the line's end when it has one.
    struct StoredLine
    {
        std::u16string text;
        std::string bytes;
        bool ended = true;
    };
    using Encoder = std::function<std::string(std::u16string_view)>;

    ProfileDocument() = default;
    explicit ProfileDocument(std::vector<StoredLine> lines);
    // The file's bytes again: a line no edit touched as it was read, a line an edit wrote
    // encoded by `encode` and ended by CR LF.
    std::string Bytes(const Encoder& encode) const;

    // The value of an entry of the first section of that name; nothing when either is missing.
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
    // Every section name, in file order, each once.
    std::vector<std::u16string> Sections() const;
    // The entry names of the first section of that name, in file order.
    std::vector<std::u16string> Keys(std::u16string_view section) const;

    // Replaces the entry's value in place, or appends the entry to its section, or appends the
    // section with the entry to the end.
    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Removes the entry; false when there was none.
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    // Removes every section of that name with all its lines; false when there was none.
    bool DeleteSection(std::u16string_view section);

private:
    enum class Kind
    {
        Other, // blank, comment, or text before any section
        Section,
        Entry,
    };
    struct Line
    {
        Kind kind;
        std::u16string text;  // the line as it stands in the file
        std::u16string name;  // section or entry name, trimmed
        std::u16string value; // entry value, trimmed, quotes kept
        bool assigned = false; // an entry line with "=", the only kind a list of keys names
        std::optional<StoredLine> stored; // the line as read; none for a line an edit wrote
    };
    static Line Parse(std::u16string_view text);
    // The lines of the first section of that name: [header, end).
    bool FindSection(std::u16string_view section, size_t& header, size_t& end) const;
    // The entry line of `key` within [begin, end), or `end`.
    size_t FindKey(size_t begin, size_t end, std::u16string_view key) const;

    std::vector<Line> m_lines;
};
} // namespace winsim::files
