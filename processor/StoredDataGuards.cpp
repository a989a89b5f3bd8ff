#include "processor/StoredDataGuards.h"

#include <cstring>

namespace pg
{

namespace
{
bool startsWith (const char* s, size_t i, size_t n, const char* prefix) noexcept
{
    const size_t len = std::strlen (prefix);
    return n - i >= len && std::memcmp (s + i, prefix, len) == 0;
}

// Index just past the first occurrence of end at or after i, or n when there is none.
size_t skipPast (const char* s, size_t i, size_t n, const char* end) noexcept
{
    const size_t len = std::strlen (end);
    for (; i + len <= n; ++i)
        if (std::memcmp (s + i, end, len) == 0)
            return i + len;
    return n + 1;
}

bool isJsonSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char cabinetAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
} // namespace

bool isXmlSafeToParse (const char* s, size_t n, int maxDepth)
{
    int depth = 0;
    size_t i = 0;
    while (i < n)
    {
        if (s[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (s, i, n, "<?"))
            i = skipPast (s, i + 2, n, "?>");
        else if (startsWith (s, i, n, "<!--"))
            i = skipPast (s, i + 4, n, "-->");
        else if (startsWith (s, i, n, "<![CDATA["))
            i = skipPast (s, i + 9, n, "]]>");
        else if (startsWith (s, i, n, "<!"))
            return false; // document type declarations and their entities
        else if (startsWith (s, i, n, "</"))
        {
            if (--depth < 0)
                return false;
            i = skipPast (s, i + 2, n, ">");
        }
        else
        {
            if (++depth > maxDepth)
                return false;
            char quote = 0;
            size_t j = i + 1;
            for (; j < n; ++j)
            {
                const char c = s[j];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (j >= n)
                return false;
            if (s[j - 1] == '/')
                --depth;
            i = j + 1;
        }

        if (i > n)
            return false; // unterminated construct
    }
    return true;
}

bool isJsonObjectSafeToParse (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    while (isJsonSpace (*p))
        ++p;
    if (*p != '{')
        return false;

    int depth = 0;
    bool inString = false, escaped = false;
    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            if (--depth < 0)
                return false;
            if (depth == 0)
            {
                for (++p; ! p.isEmpty(); ++p)
                    if (! isJsonSpace (*p))
                        return false;
                return true;
            }
        }
    }
    return false;
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The same framing as the framework's own reader, checked before parsing.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto declared = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const size_t length = (size_t) juce::jmin (sizeInBytes - 8, declared);
    if (! isXmlSafeToParse (text, length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}

bool decodeCabinetText (const juce::var& value, juce::MemoryBlock& out)
{
    if (! value.isString())
        return false;

    const auto text = value.toString();
    const int dot = text.indexOfChar ('.');
    if (dot < 1 || dot > 7) // 8388608 has seven digits
        return false;

    size_t count = 0;
    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + (size_t) (c - '0');
    }
    if (count > maxCabinetBytes)
        return false;

    const size_t expectedChars = (count * 8 + 5) / 6;
    if ((size_t) (text.length() - dot - 1) != expectedChars)
        return false;
    for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
        if (*p > 127 || std::strchr (cabinetAlphabet, (int) *p) == nullptr)
            return false;

    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text) || decoded.getSize() != count)
        return false;
    out = std::move (decoded);
    return true;
}

} // namespace pg
