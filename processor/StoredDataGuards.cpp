#include "processor/StoredDataGuards.h"

#include <cstring>

namespace pg
{

namespace
{
// Needs i <= n, because n - i is unsigned and would wrap to a huge value otherwise.
bool startsWith (const char* s, size_t i, size_t n, const char* prefix) noexcept
{
    const size_t len = std::strlen (prefix);
    return n - i >= len && std::memcmp (s + i, prefix, len) == 0;
}

// Index just past the first occurrence of end at or after i, or n when there is none.
size_t skipPast (const char* s, size_t i, size_t n, const char* end) noexcept
{
    // A miss gives n + 1, which stays distinct from a match ending exactly at n; the caller's i >
    // n test depends on that difference.
    const size_t len = std::strlen (end);
    for (; i + len <= n; ++i)
        if (std::memcmp (s + i, end, len) == 0)
            return i + len;
    return n + 1;
}

bool isJsonSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the four hex digits at p, or -1 when they are not four hex digits.
int readHex4 (juce::String::CharPointerType p) noexcept
{
    int value = 0;
    for (int i = 0; i < 4; ++i, ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit < 0)
            return -1;
        value = (value << 4) | digit;
    }
    return value;
}

bool isHighSurrogate (int u) noexcept { return u >= 0xd800 && u <= 0xdbff; }
bool isLowSurrogate (int u) noexcept { return u >= 0xdc00 && u <= 0xdfff; }

// Rewrites "\uD8xx\uDCxx" escapes inside strings as the character they encode,
// written literally (JSON allows any character but quote, backslash and
// controls inside a string); every other character and escape is kept.
juce::String joinEscapedSurrogates (const juce::String& text)
{
    if (! text.contains ("\\u"))
        return text;

    juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8() + 1);
    bool inString = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '"')
            inString = ! inString;

        if (! inString || c != '\\' || p.isEmpty())
        {
            out.appendUTF8Char (c);
            continue;
        }

        const auto escaped = *p;
        const int unit = escaped == 'u' ? readHex4 (p + 1) : -1;
        if (unit < 0 || ! (isHighSurrogate (unit) || isLowSurrogate (unit)))
        {
            // Not a surrogate: the backslash and the escaped character stay as written.
            out.appendUTF8Char (c);
            out.appendUTF8Char (p.getAndAdvance());
            continue;
        }

        p += 5; // past "u" and the four digits
        const int low = isHighSurrogate (unit) && *p == '\\' && *(p + 1) == 'u' ? readHex4 (p + 2) : -1;
        if (isLowSurrogate (low))
        {
            p += 6;
            out.appendUTF8Char ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
        }
        else
        {
            out.appendUTF8Char (0xfffd); // half a pair encodes no character
        }
    }
    return out.toUTF8();
}

// The first character is "." and stands for the value 0 of a 6-bit group; the order matters less
// here, since the string is used for membership alone.
const char cabinetAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
} // namespace

bool isXmlSafeToParse (const char* s, size_t n, int maxDepth)
{
    // Accepts only the plain subset the state writer produces: an optional
    // declaration, elements, quoted attributes without "<", and text. On
    // anything else the framework's parser recovers in its own way, which a
    // scan cannot follow, so such text is refused rather than guessed at.
    n = strnlen (s, n); // the parser stops at the first zero byte

    auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // "!" and "?" are left out, so skipName fails on document type declarations, comments, CDATA
    // sections and later processing instructions.
    auto isNameChar = [] (char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    };

    size_t i = 0;
    auto skipSpace = [&] { while (i < n && isSpace (s[i])) ++i; };
    auto skipName = [&] {
        const size_t start = i;
        while (i < n && isNameChar (s[i]))
            ++i;
        return i > start;
    };

    skipSpace();
    if (startsWith (s, i, n, "<?"))
    {
        i = skipPast (s, i + 2, n, "?>");
        if (i > n)
            return false;
    }

    int depth = 0;
    bool sawElement = false;
    while (i < n)
    {
        if (s[i] != '<')
        {
            if (depth == 0 && ! isSpace (s[i]))
                return false; // text outside the root element
            ++i;
            continue;
        }

        // Closing tags must be tested before the general "<" case, where the "/" would fail as a
        // name.
        if (startsWith (s, i, n, "</"))
        {
            i += 2;
            if (! skipName())
                return false;
            skipSpace();
            // The decrement comes last, so it happens for a complete closing tag; a result below
            // zero means nothing was open.
            if (i >= n || s[i] != '>' || --depth < 0)
                return false;
            ++i;
            continue;
        }

        ++i;
        // Depth is back at 0 once the root has closed, and also after a self-closing root, so
        // sawElement tells "finished" from "not begun".
        if (sawElement && depth == 0)
            return false; // a second root element
        if (! skipName())
            return false; // declarations, comments, sections and stray "<"
        sawElement = true;

        for (;;)
        {
            skipSpace();
            if (i >= n)
                return false;
            // An element that closes itself holds no children, so depth stays as it is.
            if (s[i] == '/' && i + 1 < n && s[i + 1] == '>')
            {
                i += 2;
                break;
            }
            if (s[i] == '>')
            {
                ++i;
                // With the default limit of 16, the sixteenth open element passes and the
                // seventeenth is refused.
                if (++depth > maxDepth)
                    return false;
                break;
            }
            if (! skipName())
                return false;
            skipSpace();
            if (i >= n || s[i] != '=')
                return false;
            ++i;
            skipSpace();
            if (i >= n || (s[i] != '"' && s[i] != '\''))
                return false;
            const char quote = s[i++];
            // The other kind of quote may appear inside the value; reaching n means the quote was
            // never closed.
            while (i < n && s[i] != quote)
                if (s[i++] == '<')
                    return false;
            if (i >= n)
                return false;
            ++i;
        }
    }
    // Text that is empty or all white space fails on sawElement, and text cut off inside the root
    // fails on depth.
    return sawElement && depth == 0;
}

bool isJsonObjectSafeToParse (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    while (isJsonSpace (*p))
        ++p;
    if (*p != '{')
        return false;

    // Brackets inside strings must not count. In {"a":"\"}"} the escaped quote leaves inString
    // set, so the first } is skipped and the second one closes the object.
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
        else if (c == '\'')
            return false; // not JSON, and the framework would read it as a string of its own kind
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            if (--depth < 0)
                return false;
            // Back at depth 0 the object is complete, so the rest may hold nothing but white
            // space.
            if (depth == 0)
            {
                for (++p; ! p.isEmpty(); ++p)
                    if (! isJsonSpace (*p))
                        return false;
                return true;
            }
        }
    }
    // The text ended inside the object or inside a string.
    return false;
}

juce::var parseStoredJson (const juce::String& text, int maxDepth)
{
    juce::var result;
    if (! isJsonObjectSafeToParse (text, maxDepth) || juce::JSON::parse (joinEscapedSurrogates (text), result).failed()
        || ! result.isObject())
        return {};
    return result;
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The same framing as the framework's own reader, checked before parsing.
    constexpr juce::uint32 magic = 0x21324356;
    // The size test comes first because the magic and the length are read from the first eight
    // bytes.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // A stored length of 2^31 or more turns negative in the cast and is refused together with
    // zero.
    const auto declared = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // A length larger than the block is cut to the bytes present: 20 bytes declaring 100 give 12
    // bytes of text.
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

    // At most seven digits get here, so count stays below 10,000,000 and cannot overflow.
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

    // Bits divided by six, rounded up: 0 bytes need 0 characters, 1 byte needs 2 and 3 bytes need
    // 4.
    const size_t expectedChars = (count * 8 + 5) / 6;
    if ((size_t) (text.length() - dot - 1) != expectedChars)
        return false;
    // The test against 127 must precede strchr, which narrows its argument to a char and could
    // match a wide character by its low byte.
    for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
        if (*p > 127 || std::strchr (cabinetAlphabet, (int) *p) == nullptr)
            return false;

    // Decoding goes into a local block, so out keeps its old content when the decoder fails or the
    // size differs from count.
    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text) || decoded.getSize() != count)
        return false;
    out = std::move (decoded);
    return true;
}

} // namespace pg
